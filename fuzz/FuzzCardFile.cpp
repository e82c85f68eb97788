// The one card-line reader (paste, file import, quorvel-tables) on arbitrary bytes: never more
// cards than lines, every card from its own line in rising order, with a card number, no line
// break or control byte inside a value, no value longer than its field; a refused file gives no
// card at all; KeepItem only moves cards of other items to the refused lines. And on cards the
// program itself exported as CSV: they read back exactly, whatever quotes, commas and blanks
// they hold.
#include "FuzzCheck.h"

#include "data/CardFile.h"
#include "data/CsvExport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace quorvel::data;

std::size_t lineCount(const std::string& bytes) {
    std::size_t lines = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || bytes[i] == '\r') {
            ++lines;
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
        }
    }
    return lines;
}

void checkArbitrary(const std::string& bytes, const std::string& item) {
    const CardFieldLimits limits{24, 24};
    CardFile file = ParseCardFile(bytes, limits);
    if (file.refusal != CardFileRefusal::None) {
        FUZZ_CHECK(file.cards.empty());
        return;
    }
    const std::size_t lines = lineCount(bytes);
    FUZZ_CHECK(file.cards.size() + file.unreadable.size() + file.skippedLines <= lines);
    std::size_t last = 0;
    std::size_t numberOnly = 0;
    for (const CardLine& card : file.cards) {
        FUZZ_CHECK(card.line > last && card.line <= lines);
        last = card.line;
        FUZZ_CHECK(!card.cardNumber.empty());
        FUZZ_CHECK(!card.cardPassword.empty());
        FUZZ_CHECK(card.cardNumber.size() <= limits.cardNumber);
        FUZZ_CHECK(card.cardPassword.size() <= limits.cardPassword);
        for (const std::string* value : {&card.cardNumber, &card.cardPassword}) {
            for (const char c : *value) {
                const auto b = static_cast<unsigned char>(c);
                FUZZ_CHECK(b >= 0x20 || b == '\t');
                FUZZ_CHECK(b != 0x7F);
            }
        }
        if (card.numberOnly) {
            FUZZ_CHECK(card.cardPassword == "0");
            ++numberOnly;
        }
    }
    FUZZ_CHECK(numberOnly == file.numberOnly);
    last = 0;
    for (const UnreadableLine& u : file.unreadable) {
        FUZZ_CHECK(u.line > last && u.line <= lines);
        last = u.line;
    }
    const std::size_t before = file.cards.size() + file.unreadable.size();
    KeepItem(file, item);
    FUZZ_CHECK(file.cards.size() + file.unreadable.size() == before);
    for (const CardLine& card : file.cards) {
        FUZZ_CHECK(!card.itemName || *card.itemName == item);
    }
    last = 0;
    for (const UnreadableLine& u : file.unreadable) {
        FUZZ_CHECK(u.line > last);
        last = u.line;
    }
}

// A value made of bytes the export must quote or keep: letters, blanks of both widths, quotes,
// separators and a Chinese character, never empty.
std::string exportedValue(FuzzedDataProvider& in) {
    static const char* const kPieces[] = {"A",    "7", " ",        "\t",       ",", "\"", "|",
                                          "----", "'", "\xBF\xA8", "\xA1\xA1", "=", "#"};
    std::string value;
    const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(1, 6);
    for (std::size_t i = 0; i < length; ++i) {
        value += kPieces[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kPieces) - 1)];
    }
    return value;
}

void checkExportRoundTrip(FuzzedDataProvider& in) {
    std::vector<StockCard> cards;
    const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(1, 8);
    for (std::size_t i = 0; i < count; ++i) {
        cards.push_back({"\xD4\xC2\xBF\xA8", exportedValue(in), exportedValue(in)});
    }
    const CardFile file = ParseCardFile(CsvText(StockHeader(), StockRows(cards)), {});
    FUZZ_CHECK(file.refusal == CardFileRefusal::None);
    FUZZ_CHECK(file.layout == CardFileLayout::StockExport);
    FUZZ_CHECK(file.unreadable.empty());
    FUZZ_CHECK(file.cards.size() == cards.size());
    for (std::size_t i = 0; i < cards.size(); ++i) {
        FUZZ_CHECK(file.cards[i].cardNumber == cards[i].cardNumber);
        FUZZ_CHECK(file.cards[i].cardPassword == cards[i].cardPassword);
        FUZZ_CHECK(file.cards[i].itemName == cards[i].itemName);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool()) {
        checkExportRoundTrip(in);
        return 0;
    }
    const std::string item = in.ConsumeRandomLengthString(8);
    checkArbitrary(in.ConsumeRemainingBytesAsString(), item);
    return 0;
}
