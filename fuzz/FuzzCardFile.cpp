// Reading a card file from arbitrary bytes: never more cards than lines, every card from its own
// line in rising order, with a card number, no line break inside a value, and no value longer
// than its field; a refused file gives no card at all.
#include "FuzzCheck.h"

#include "data/CardFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvel::data;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const CardFieldLimits limits{24, 24};
    const CardFile file = ParseCardFile(bytes, limits);
    if (file.refusal != CardFileRefusal::None) {
        FUZZ_CHECK(file.cards.empty());
        return 0;
    }
    std::size_t lines = 0;
    for (const char c : bytes) {
        lines += c == '\n' ? 1 : 0;
    }
    lines += 1;
    FUZZ_CHECK(file.cards.size() + file.unreadable.size() + file.skippedLines <= lines);
    std::size_t last = 0;
    for (const CardLine& card : file.cards) {
        FUZZ_CHECK(card.line > last && card.line <= lines);
        last = card.line;
        FUZZ_CHECK(!card.cardNumber.empty());
        FUZZ_CHECK(card.cardNumber.size() <= limits.cardNumber);
        FUZZ_CHECK(card.cardPassword.size() <= limits.cardPassword);
        FUZZ_CHECK(card.cardNumber.find('\n') == std::string::npos);
        FUZZ_CHECK(card.cardPassword.find('\n') == std::string::npos);
    }
    for (const UnreadableLine& u : file.unreadable) {
        FUZZ_CHECK(u.line >= 1 && u.line <= lines);
    }
    return 0;
}
