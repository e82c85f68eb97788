// The one reader of card lines: the paste of "增加入库", a file chosen with "从文件导入..." (or
// dropped on the entry box) and `quorvel-tables import` all go through it, so that a line means
// the same card wherever it comes from.
//
// One card per line: the card number, a separator and the password. The separator is a tab (a
// row copied from a spreadsheet), a comma, "----", "|" or a run of half-width or full-width
// spaces; a line with a tab is split at tabs only, otherwise the first separator on the line
// decides. A field may be quoted as RFC 4180 says (it may then hold separators and doubled
// quotes). Lines end in CRLF, LF or CR alone. Blank lines are skipped, and so is a header line
// naming the columns: with one, Quorvel's own CSV exports (of the stock and of the delivered
// records) import back exactly, their item column included. A line that cannot be read without
// guessing is refused and listed by its number; nothing is stored as a guess.
//
// The file may be UTF-8 (with or without a byte order mark) or GBK, or hold lines of both, each
// line read in the encoding it is valid in. Qt-free so that the window and quorvel-tables read
// cards the same way.
#pragma once

#include "data/Records.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::data {

inline constexpr std::uintmax_t kMaxCardFileBytes = 100u * 1024u * 1024u;
inline constexpr std::size_t kMaxCardLineBytes = 4096;

enum class CardFileEncoding {
    Utf8,
    Utf8WithBom,
    Gbk,
    Mixed, // lines of both: each read in the one it is valid in
};

// How the columns were known.
enum class CardFileLayout {
    Plain,           // no header: number and password, or the number alone
    Header,          // a header line naming the number and password columns (卡号,卡密 ...)
    StockExport,     // Quorvel's export of the stock: 宝贝名称,宝贝卡号,宝贝卡密
    DeliveredExport, // Quorvel's export of the delivered records
};

// Why a whole file is refused: nothing of it is stored.
enum class CardFileRefusal {
    None,
    Unreadable,  // cannot be opened or read
    TooLarge,    // over kMaxCardFileBytes
    Binary,      // holds a zero byte
    LineTooLong, // `line` is over kMaxCardLineBytes
};

// Why one line gives no card; the other lines can still be stored.
enum class CardLineProblem {
    NoCardNumber,  // the number is empty
    NoPassword,    // a separator with nothing after it
    NotGbk,        // a character the tables cannot store (UTF-8 with no GBK form)
    NotText,       // neither UTF-8 nor GBK
    MixedEncoding, // UTF-8 and GBK within the one line
    ControlBytes,  // a control character other than the tab
    TooManyPieces, // more pieces than a number and a password, and no header says which is which
    BadQuotes,     // a quote left open, or text after a closing quote
    ColumnCount,   // a row whose pieces do not match the header's columns
    FieldTooLong,  // a number or password longer than its table field
    OtherItem,     // a row of an export that names another item (KeepItem)
};

struct CardLine {
    std::size_t line{};     // 1-based line number in the file
    std::string cardNumber; // GBK
    std::string cardPassword;
    bool numberOnly = false;             // no password on the line: stored as "0"
    std::optional<std::string> itemName; // GBK, from an item column
};

struct UnreadableLine {
    std::size_t line{};
    CardLineProblem problem{};
};

struct CardFile {
    CardFileRefusal refusal = CardFileRefusal::None;
    std::size_t refusedLine = 0; // for LineTooLong
    CardFileEncoding encoding = CardFileEncoding::Utf8;
    CardFileLayout layout = CardFileLayout::Plain;
    std::vector<CardLine> cards;            // in line order
    std::vector<UnreadableLine> unreadable; // in line order
    std::size_t skippedLines = 0;           // blank lines and the header
    std::size_t numberOnly = 0;             // cards among `cards` read without a password
};

// The maximum lengths, in bytes of GBK, of the two stock fields the cards go to.
struct CardFieldLimits {
    std::size_t cardNumber = 1024;
    std::size_t cardPassword = 1024;
};

// Reads the bytes of a card file or of a paste (UTF-8 or GBK).
CardFile ParseCardFile(std::string_view bytes, const CardFieldLimits& limits);
// Reads a file from disk: refused unread when it is over the size limit.
CardFile ReadCardFile(const std::filesystem::path& file, const CardFieldLimits& limits);

// The pieces of one line (GBK) by the separator rule above, quotes removed; nullopt when its
// quotes cannot be read.
std::optional<std::vector<std::string>> CardLinePieces(std::string_view gbkLine);

// Keeps the cards for `itemName`: a row whose item column names another item leaves the cards
// and is listed as OtherItem, in line order among the other unreadable lines.
void KeepItem(CardFile& file, std::string_view itemName);

// The file's cards as stock cards of one item, in line order.
std::vector<StockCard> CardsOf(const CardFile& file, std::string_view itemName);

} // namespace quorvel::data
