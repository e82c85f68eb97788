#include "data/CardFile.h"

#include "data/CsvExport.h"
#include "data/TextEncoding.h"
#include "text/Gbk.h"
#include "text/Texts.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <system_error>

namespace quorvel::data {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kGbkFullSpace = "\xA1\xA1";
constexpr std::string_view kUtf8FullSpace = "\xE3\x80\x80";

unsigned char byteAt(std::string_view s, std::size_t i) {
    return static_cast<unsigned char>(s[i]);
}

// The lines of a text, split at CRLF, LF or CR alone; a final line break adds no empty line.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') {
            continue;
        }
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
        start = i + 1;
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

// Only spaces (either width, in either encoding) and tabs.
bool isBlankLine(std::string_view line) {
    for (std::size_t i = 0; i < line.size();) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
        } else if (line.substr(i, kUtf8FullSpace.size()) == kUtf8FullSpace) {
            i += kUtf8FullSpace.size();
        } else if (line.substr(i, kGbkFullSpace.size()) == kGbkFullSpace) {
            i += kGbkFullSpace.size();
        } else {
            return false;
        }
    }
    return true;
}

bool hasControlByte(std::string_view line) {
    return std::any_of(line.begin(), line.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\t') || b == 0x7F;
    });
}

bool isAscii(std::string_view line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Two Chinese characters in UTF-8 in a row inside a line that is not UTF-8 as a whole: the line
// was pieced together from both encodings. GBK text alone almost never holds this pattern.
bool holdsUtf8Run(std::string_view line) {
    const auto lead = [](unsigned char c) { return c >= 0xE0 && c <= 0xEF; };
    const auto cont = [](unsigned char c) { return c >= 0x80 && c <= 0xBF; };
    for (std::size_t i = 0; i + 6 <= line.size(); ++i) {
        if (lead(byteAt(line, i)) && cont(byteAt(line, i + 1)) && cont(byteAt(line, i + 2)) &&
            lead(byteAt(line, i + 3)) && cont(byteAt(line, i + 4)) && cont(byteAt(line, i + 5))) {
            return true;
        }
    }
    return false;
}

// A blank at i of a GBK text: its length (a space or a tab 1, the full-width space 2), else 0.
std::size_t blankAt(std::string_view s, std::size_t i, bool tabs = true) {
    if (s[i] == ' ' || (tabs && s[i] == '\t')) {
        return 1;
    }
    if (byteAt(s, i) == 0xA1 && i + 1 < s.size() && byteAt(s, i + 1) == 0xA1) {
        return 2;
    }
    return 0;
}

// A GBK text without the blanks at both ends (character boundaries kept). Without tabs for a
// whole line: a tab there stands for an empty spreadsheet cell.
std::string_view trimBlanks(std::string_view s, bool tabs = true) {
    std::size_t start = 0;
    while (start < s.size()) {
        const std::size_t blank = blankAt(s, start, tabs);
        if (blank == 0) {
            break;
        }
        start += blank;
    }
    std::size_t end = start;
    for (std::size_t i = start; i < s.size();) {
        const std::size_t blank = blankAt(s, i, tabs);
        if (blank != 0) {
            i += blank;
            continue;
        }
        i += text::CharLength(s, i);
        end = i;
    }
    return s.substr(start, end - start);
}

enum class Separator { Tab, Comma, Dashes, Bar, Blank };

// The length of the separator of this kind at i (a run of blanks for Blank), else 0.
std::size_t separatorAt(std::string_view s, std::size_t i, Separator kind) {
    switch (kind) {
    case Separator::Tab:
        return s[i] == '\t' ? 1 : 0;
    case Separator::Comma:
        return s[i] == ',' ? 1 : 0;
    case Separator::Bar:
        return s[i] == '|' ? 1 : 0;
    case Separator::Dashes:
        return s.substr(i, 4) == "----" ? 4 : 0;
    case Separator::Blank:
        break;
    }
    std::size_t end = i;
    while (end < s.size()) {
        const std::size_t blank = blankAt(s, end);
        if (blank == 0) {
            break;
        }
        end += blank;
    }
    return end - i;
}

struct Pieces {
    std::vector<std::string> pieces;
    std::size_t firstSeparator = std::string_view::npos;
    bool ok = true;
};

// Splits a trimmed GBK line at every separator of one kind outside quotes. An unquoted piece
// loses its blanks at both ends; a quoted piece is kept exactly, its doubled quotes made single.
Pieces splitAt(std::string_view s, Separator kind) {
    Pieces out;
    const bool trims = kind != Separator::Blank;
    const bool tabs = kind != Separator::Tab; // at tabs, a tab is a cell's edge, not a blank
    const auto blank = [tabs](std::string_view text, std::size_t i) {
        return blankAt(text, i, tabs);
    };
    std::size_t i = 0;
    while (true) {
        if (trims) {
            while (i < s.size() && blank(s, i) != 0) {
                i += blank(s, i);
            }
        }
        std::string piece;
        if (i < s.size() && s[i] == '"') {
            bool closed = false;
            for (++i; i < s.size();) {
                if (s[i] == '"') {
                    if (i + 1 < s.size() && s[i + 1] == '"') {
                        piece += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                const std::size_t len = text::CharLength(s, i);
                piece.append(s.substr(i, len));
                i += len;
            }
            if (trims) {
                while (i < s.size() && blank(s, i) != 0) {
                    i += blank(s, i);
                }
            }
            if (!closed || (i < s.size() && separatorAt(s, i, kind) == 0)) {
                out.ok = false;
                return out;
            }
        } else {
            const std::size_t start = i;
            while (i < s.size() && separatorAt(s, i, kind) == 0) {
                i += text::CharLength(s, i);
            }
            const std::string_view raw = s.substr(start, i - start);
            piece = std::string(trims ? trimBlanks(raw, tabs) : raw);
        }
        out.pieces.push_back(std::move(piece));
        if (i >= s.size()) {
            return out;
        }
        if (out.firstSeparator == std::string_view::npos) {
            out.firstSeparator = i;
        }
        i += separatorAt(s, i, kind);
        if (i >= s.size()) {
            out.pieces.emplace_back(); // a separator at the very end: an empty last piece
            return out;
        }
    }
}

bool mayHold(std::string_view s, Separator kind) {
    switch (kind) {
    case Separator::Tab:
        return s.find('\t') != std::string_view::npos;
    case Separator::Comma:
        return s.find(',') != std::string_view::npos;
    case Separator::Dashes:
        return s.find("----") != std::string_view::npos;
    case Separator::Bar:
        return s.find('|') != std::string_view::npos;
    case Separator::Blank:
        break;
    }
    return s.find(' ') != std::string_view::npos || s.find(kGbkFullSpace) != std::string_view::npos;
}

// Column places known from a header line.
struct Columns {
    std::size_t count = 0;
    std::size_t number = 0;
    std::size_t password = 0;
    std::optional<std::size_t> item;
};

bool isOneOf(const std::string& piece, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), piece) != names.end();
}

// The columns a header line names; nullopt when the line is no header.
std::optional<Columns> headerColumns(const std::vector<std::string>& pieces) {
    using namespace text;
    Columns columns;
    columns.count = pieces.size();
    std::optional<std::size_t> number;
    std::optional<std::size_t> password;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (isOneOf(pieces[i],
                    {kStockColumnNumber.gbk, kFieldCardNumber.gbk, kFieldSentCardNumber.gbk})) {
            if (number) {
                return std::nullopt; // two number columns: which one is meant is a guess
            }
            number = i;
        } else if (isOneOf(pieces[i], {kStockColumnPassword.gbk, kFieldCardPassword.gbk,
                                       kFieldSentCardPassword.gbk})) {
            if (password) {
                return std::nullopt;
            }
            password = i;
        } else if (pieces[i] == kFieldItemName.gbk) {
            columns.item = i;
        }
    }
    if (!number || !password) {
        return std::nullopt;
    }
    columns.number = *number;
    columns.password = *password;
    return columns;
}

CardFileLayout layoutOf(const std::vector<std::string>& header) {
    if (header == StockHeader()) {
        return CardFileLayout::StockExport;
    }
    if (header == DeliveredHeader()) {
        return CardFileLayout::DeliveredExport;
    }
    return CardFileLayout::Header;
}

CardFile refused(CardFileRefusal why, std::size_t line = 0) {
    CardFile file;
    file.refusal = why;
    file.refusedLine = line;
    return file;
}

// The line as GBK, or why it cannot be read. Notes which encodings the file holds.
std::optional<std::string> lineAsGbk(std::string_view line, bool& sawUtf8, bool& sawGbk,
                                     CardLineProblem& problem) {
    if (isAscii(line)) {
        return std::string(line);
    }
    if (IsUtf8(line)) {
        sawUtf8 = true;
        auto gbk = Utf8ToGbk(line);
        if (!gbk) {
            problem = CardLineProblem::NotGbk;
        }
        return gbk;
    }
    if (!GbkToUtf8(line)) {
        problem = CardLineProblem::NotText;
        return std::nullopt;
    }
    if (holdsUtf8Run(line)) {
        problem = CardLineProblem::MixedEncoding;
        return std::nullopt;
    }
    sawGbk = true;
    return std::string(line);
}

} // namespace

std::optional<std::vector<std::string>> CardLinePieces(std::string_view gbkLine) {
    const std::string_view line = trimBlanks(gbkLine, false);
    if (mayHold(line, Separator::Tab)) {
        Pieces tab = splitAt(line, Separator::Tab);
        if (tab.ok && tab.firstSeparator != std::string_view::npos) {
            return std::move(tab.pieces);
        }
    }
    std::optional<Pieces> best;
    bool anyFailed = false;
    for (const Separator kind :
         {Separator::Comma, Separator::Dashes, Separator::Bar, Separator::Blank}) {
        if (!mayHold(line, kind)) {
            continue;
        }
        Pieces pieces = splitAt(line, kind);
        if (!pieces.ok) {
            anyFailed = true;
            continue;
        }
        if (pieces.firstSeparator != std::string_view::npos &&
            (!best || pieces.firstSeparator < best->firstSeparator)) {
            best = std::move(pieces);
        }
    }
    if (best) {
        return std::move(best->pieces);
    }
    // No separator outside quotes: one piece, quoted or not.
    Pieces one = splitAt(line, Separator::Tab);
    if (!one.ok || anyFailed || one.pieces.size() != 1) {
        return std::nullopt;
    }
    return std::move(one.pieces);
}

CardFile ParseCardFile(std::string_view bytes, const CardFieldLimits& limits) {
    if (bytes.size() > kMaxCardFileBytes) {
        return refused(CardFileRefusal::TooLarge);
    }
    if (bytes.find('\0') != std::string_view::npos) {
        return refused(CardFileRefusal::Binary);
    }
    const bool bom = bytes.substr(0, kBom.size()) == kBom;
    if (bom) {
        bytes.remove_prefix(kBom.size());
    }
    const std::vector<std::string_view> lines = linesOf(bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].size() > kMaxCardLineBytes) {
            return refused(CardFileRefusal::LineTooLong, i + 1);
        }
    }
    CardFile file;
    bool sawUtf8 = false;
    bool sawGbk = false;
    bool first = true;
    std::optional<Columns> columns;
    const auto refuse = [&file](std::size_t line, CardLineProblem problem) {
        file.unreadable.push_back({line, problem});
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t number = i + 1;
        if (isBlankLine(lines[i])) {
            ++file.skippedLines;
            continue;
        }
        const bool firstLine = first;
        first = false;
        if (hasControlByte(lines[i])) {
            refuse(number, CardLineProblem::ControlBytes);
            continue;
        }
        CardLineProblem problem{};
        const std::optional<std::string> gbk = lineAsGbk(lines[i], sawUtf8, sawGbk, problem);
        if (!gbk) {
            refuse(number, problem);
            continue;
        }
        std::optional<std::vector<std::string>> pieces = CardLinePieces(*gbk);
        if (!pieces) {
            refuse(number, CardLineProblem::BadQuotes);
            continue;
        }
        if (firstLine) {
            if (auto header = headerColumns(*pieces)) {
                columns = header;
                file.layout = layoutOf(*pieces);
                ++file.skippedLines;
                continue;
            }
        }
        CardLine card;
        card.line = number;
        std::size_t numberAt = 0;
        std::optional<std::size_t> passwordAt;
        if (columns) {
            const bool numberAlone =
                columns->count == 2 && pieces->size() == 1 && columns->number == 0;
            if (pieces->size() != columns->count && !numberAlone) {
                refuse(number, CardLineProblem::ColumnCount);
                continue;
            }
            numberAt = columns->number;
            if (!numberAlone) {
                passwordAt = columns->password;
            }
            if (columns->item && !numberAlone) {
                card.itemName = (*pieces)[*columns->item];
            }
        } else if (pieces->size() > 2) {
            refuse(number, CardLineProblem::TooManyPieces);
            continue;
        } else if (pieces->size() == 2) {
            passwordAt = 1;
        }
        card.cardNumber = std::move((*pieces)[numberAt]);
        if (card.cardNumber.empty()) {
            refuse(number, CardLineProblem::NoCardNumber);
            continue;
        }
        if (passwordAt) {
            card.cardPassword = std::move((*pieces)[*passwordAt]);
            if (card.cardPassword.empty()) {
                refuse(number, CardLineProblem::NoPassword);
                continue;
            }
        } else {
            card.cardPassword = std::string(text::kMissingPassword.gbk);
            card.numberOnly = true;
        }
        if (card.cardNumber.size() > limits.cardNumber ||
            card.cardPassword.size() > limits.cardPassword) {
            refuse(number, CardLineProblem::FieldTooLong);
            continue;
        }
        file.numberOnly += card.numberOnly ? 1 : 0;
        file.cards.push_back(std::move(card));
    }
    if (sawGbk && (sawUtf8 || bom)) {
        file.encoding = CardFileEncoding::Mixed;
    } else if (bom) {
        file.encoding = CardFileEncoding::Utf8WithBom;
    } else if (sawGbk) {
        file.encoding = CardFileEncoding::Gbk;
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

void KeepItem(CardFile& file, std::string_view itemName) {
    std::vector<CardLine> kept;
    std::vector<UnreadableLine> others;
    for (CardLine& card : file.cards) {
        if (card.itemName && *card.itemName != itemName) {
            others.push_back({card.line, CardLineProblem::OtherItem});
            file.numberOnly -= card.numberOnly ? 1 : 0;
        } else {
            kept.push_back(std::move(card));
        }
    }
    file.cards = std::move(kept);
    if (others.empty()) {
        return;
    }
    std::vector<UnreadableLine> merged;
    merged.reserve(file.unreadable.size() + others.size());
    std::merge(file.unreadable.begin(), file.unreadable.end(), others.begin(), others.end(),
               std::back_inserter(merged),
               [](const UnreadableLine& a, const UnreadableLine& b) { return a.line < b.line; });
    file.unreadable = std::move(merged);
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
