// Reading a supplier's card file: one card per line, the card number and the password separated
// by a space, a tab, a comma, "----" or "|" (whichever comes first on the line). The file may be
// UTF-8 (with or without a byte order mark) or GBK; which one is found from its bytes.
//
// Qt-free so that the window and quorvel-tables read files the same way.
#pragma once

#include "data/Records.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::data {

inline constexpr std::uintmax_t kMaxCardFileBytes = 100u * 1024u * 1024u;
inline constexpr std::size_t kMaxCardLineBytes = 4096;

enum class CardFileEncoding { Utf8, Utf8WithBom, Gbk };

// Why a whole file is refused: nothing of it is stored.
enum class CardFileRefusal {
    None,
    Unreadable,   // cannot be opened or read
    TooLarge,     // over kMaxCardFileBytes
    Binary,       // holds a zero byte
    NotText,      // neither UTF-8 nor GBK; `line` names the first line that is neither
    LineTooLong,  // `line` is over kMaxCardLineBytes
    FieldTooLong, // `line` holds a card number or password longer than its table field
};

// Why one line gives no card; the other lines can still be stored.
enum class CardLineProblem {
    NoCardNumber, // the line starts with its separator
    NoPassword,   // a separator with nothing after it
    NotGbk,       // a character the tables cannot store (UTF-8 with no GBK form)
};

struct CardLine {
    std::size_t line{};     // 1-based line number in the file
    std::string cardNumber; // GBK
    std::string cardPassword;
};

struct UnreadableLine {
    std::size_t line{};
    CardLineProblem problem{};
};

struct CardFile {
    CardFileRefusal refusal = CardFileRefusal::None;
    std::size_t refusedLine = 0; // for NotText, LineTooLong and FieldTooLong
    CardFileEncoding encoding = CardFileEncoding::Utf8;
    std::vector<CardLine> cards;            // in line order
    std::vector<UnreadableLine> unreadable; // in line order
    std::size_t skippedLines = 0;           // blank lines and the header
};

// The maximum lengths, in bytes of GBK, of the two stock fields the cards go to.
struct CardFieldLimits {
    std::size_t cardNumber = 1024;
    std::size_t cardPassword = 1024;
};

// Reads the bytes of a card file.
CardFile ParseCardFile(std::string_view bytes, const CardFieldLimits& limits);
// Reads a file from disk: refused unread when it is over the size limit.
CardFile ReadCardFile(const std::filesystem::path& file, const CardFieldLimits& limits);

// The file's cards as stock cards of one item, in line order.
std::vector<StockCard> CardsOf(const CardFile& file, std::string_view itemName);

} // namespace quorvel::data
