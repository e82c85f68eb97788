// The allotment: an order's card keys leave 库存卡密, one record per key goes to 已发卡密 and the
// order's first row to the delivery journal, all in one transaction over the three files, or
// nothing changes. The answer says which, and why not.
//
// Thread-safe: as Tables (it works under the process-wide table lock).
#pragma once

#include "data/DeliveryJournal.h"
#include "data/Records.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::data {

enum class AllotmentResult {
    Taken,            // the keys are the order's: cards holds them
    ShortStock,       // fewer keys of the item than asked for: inStock holds how many
    AlreadyDelivered, // 已发卡密 holds a record of the order (another program delivered it)
    TablesUnusable, // 库存卡密 or 已发卡密 missing, not a table file or not the shipped table
    JournalUnusable, // 发货进度.db missing, not ours or damaged
    DoesNotFit,      // a delivered record would be cut by its field: field names it
    WriteFailed,     // a write failed: failure and reason say how
    NothingAsked,    // a count below 1
};

// Why a write failed, from SQLite's result code.
enum class WriteFailure { None, DiskFull, ReadOnly, Other };

struct AllotmentOutcome {
    AllotmentResult result = AllotmentResult::WriteFailed;
    std::vector<StockCard> cards;              // Taken: in stock order
    std::int64_t inStock = 0;                  // ShortStock: the item's keys in stock
    std::string field;                         // DoesNotFit: the 已发卡密 field's name (GBK)
    WriteFailure failure = WriteFailure::None; // WriteFailed
    // TablesUnusable, JournalUnusable, WriteFailed: short English words, SQLite's own text
    // where SQLite failed.
    std::string reason;

    bool taken() const { return result == AllotmentResult::Taken; }
};

// A short English description ("write failed: disk full (database or disk is full)").
std::string Describe(const AllotmentOutcome& outcome);

// The record written to 已发卡密 for each key taken.
using RecordFor = std::function<DeliveredRecord(const StockCard&)>;

// Takes the first `count` keys of the item in file order (a key marked for deletion is on its
// way out and not taken), appends recordFor(key) for each to 已发卡密 and the journal entry to
// 发货进度.db, all in one transaction. Refuses, changing nothing, when 已发卡密 already holds a
// record of the order: tested inside the transaction, so two programs started on one data
// directory cannot both deliver an order. REQUIRES: recordFor does not call into Tables (it
// runs under the table lock); the entry's order number is orderNumber.
AllotmentOutcome TakeStockCards(const std::filesystem::path& dataDirectory,
                                std::string_view orderNumber, std::string_view itemTitle,
                                std::int32_t count, const RecordFor& recordFor,
                                const JournalEntry& journal);

} // namespace quorvel::data
