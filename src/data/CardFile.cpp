#include "data/CardFile.h"

#include "data/TextEncoding.h"
#include "text/Gbk.h"
#include "text/Texts.h"

#include <fstream>
#include <optional>
#include <system_error>

namespace quorvel::data {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kSeparators[] = {" ", "\t", ",", "----", "|"};

// The lines of a text split at "\n", each without its "\r\n" or "\n"; a final line break adds
// no empty line.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The separator that comes first on a GBK line (on a character boundary); empty when none.
std::string_view firstSeparator(std::string_view line) {
    std::string_view best;
    std::size_t bestAt = std::string_view::npos;
    for (const std::string_view separator : kSeparators) {
        const std::size_t at = text::Find(line, separator);
        if (at < bestAt) {
            bestAt = at;
            best = separator;
        }
    }
    return best;
}

struct Decoded {
    CardFileEncoding encoding = CardFileEncoding::Utf8;
    std::string_view body; // without the byte order mark
};

// Which encoding the file is in, or the first line that is neither UTF-8 nor GBK.
std::optional<Decoded> detectEncoding(std::string_view bytes, std::size_t& badLine) {
    if (bytes.substr(0, kBom.size()) == kBom) {
        return Decoded{CardFileEncoding::Utf8WithBom, bytes.substr(kBom.size())};
    }
    if (IsUtf8(bytes)) {
        return Decoded{CardFileEncoding::Utf8, bytes};
    }
    const auto lines = linesOf(bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!GbkToUtf8(lines[i])) {
            badLine = i + 1;
            return std::nullopt;
        }
    }
    return Decoded{CardFileEncoding::Gbk, bytes};
}

// The header line "卡号,卡密" a spreadsheet export starts with (any of the separators).
bool isHeader(const CardLine& card) {
    return card.cardNumber == text::kStockColumnNumber.gbk &&
           card.cardPassword == text::kStockColumnPassword.gbk;
}

// One line (GBK) as a card, or the reason it is none.
std::optional<CardLineProblem> readLine(std::string_view line, CardLine& card) {
    const std::string_view separator = firstSeparator(line);
    if (separator.empty()) {
        card.cardNumber = std::string(line);
        card.cardPassword = std::string(text::kMissingPassword.gbk);
        return std::nullopt;
    }
    std::vector<std::string> pieces = text::Split(line, separator);
    if (pieces.empty() || pieces[0].empty()) {
        return CardLineProblem::NoCardNumber;
    }
    if (pieces.size() < 2 || pieces[1].empty()) {
        return CardLineProblem::NoPassword;
    }
    card.cardNumber = std::move(pieces[0]);
    card.cardPassword = std::move(pieces[1]);
    return std::nullopt;
}

CardFile refused(CardFileRefusal why, std::size_t line = 0) {
    CardFile file;
    file.refusal = why;
    file.refusedLine = line;
    return file;
}

} // namespace

CardFile ParseCardFile(std::string_view bytes, const CardFieldLimits& limits) {
    if (bytes.size() > kMaxCardFileBytes) {
        return refused(CardFileRefusal::TooLarge);
    }
    if (bytes.find('\0') != std::string_view::npos) {
        return refused(CardFileRefusal::Binary);
    }
    const auto lines = linesOf(bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].size() > kMaxCardLineBytes) {
            return refused(CardFileRefusal::LineTooLong, i + 1);
        }
    }
    std::size_t badLine = 0;
    const auto decoded = detectEncoding(bytes, badLine);
    if (!decoded) {
        return refused(CardFileRefusal::NotText, badLine);
    }
    CardFile file;
    file.encoding = decoded->encoding;
    // One conversion for the whole file; line by line only when some line has no GBK form.
    const std::optional<std::string> whole = file.encoding == CardFileEncoding::Gbk
                                                 ? std::optional(std::string(decoded->body))
                                                 : Utf8ToGbk(decoded->body);
    const auto bodyLines = linesOf(whole ? std::string_view(*whole) : decoded->body);
    bool first = true;
    for (std::size_t i = 0; i < bodyLines.size(); ++i) {
        const std::size_t number = i + 1;
        const std::string_view trimmed = text::TrimBlanks(bodyLines[i]);
        if (trimmed.empty()) {
            ++file.skippedLines;
            continue;
        }
        const std::optional<std::string> gbk =
            whole ? std::optional(std::string(trimmed)) : Utf8ToGbk(trimmed);
        if (!gbk) {
            file.unreadable.push_back({number, CardLineProblem::NotGbk});
            continue;
        }
        CardLine card;
        card.line = number;
        if (const auto problem = readLine(*gbk, card)) {
            file.unreadable.push_back({number, *problem});
            continue;
        }
        const bool header = first && isHeader(card);
        first = false;
        if (header) {
            ++file.skippedLines;
            continue;
        }
        if (card.cardNumber.size() > limits.cardNumber ||
            card.cardPassword.size() > limits.cardPassword) {
            return refused(CardFileRefusal::FieldTooLong, number);
        }
        file.cards.push_back(std::move(card));
    }
    return file;
}

CardFile ReadCardFile(const std::filesystem::path& path, const CardFieldLimits& limits) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        return refused(CardFileRefusal::Unreadable);
    }
    if (size > kMaxCardFileBytes) {
        return refused(CardFileRefusal::TooLarge);
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        return refused(CardFileRefusal::Unreadable);
    }
    return ParseCardFile(bytes, limits);
}

std::vector<StockCard> CardsOf(const CardFile& file, std::string_view itemName) {
    std::vector<StockCard> cards;
    cards.reserve(file.cards.size());
    for (const CardLine& line : file.cards) {
        cards.push_back({std::string(itemName), line.cardNumber, line.cardPassword});
    }
    return cards;
}

} // namespace quorvel::data
