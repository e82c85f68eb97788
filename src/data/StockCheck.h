// The duplicate check of the card key stock: whether a card is already in stock (under any
// item), already delivered, or repeated earlier in the same batch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::data {

// Where a card of a batch already is. Two cards are the same when their numbers and passwords
// are equal, or their numbers are equal and either password is the "0" placeholder of a card
// entered without one.
struct DuplicateCard {
    enum class Place { InStock, Delivered, InBatch };
    std::size_t index = 0; // the card's place in the batch
    Place place = Place::InStock;
    std::string itemName;       // InStock: the item it is stocked under; Delivered: the record's
    std::string buyerNick;      // Delivered
    std::string orderNumber;    // Delivered
    std::string deliveredAt;    // Delivered
    std::size_t firstIndex = 0; // InBatch: the earlier card of the batch it repeats
};

// How a batch treats its duplicates.
enum class DuplicatePolicy {
    Skip,      // store the others, leave the duplicates out
    Store,     // store every card, unchecked (an item whose keys are sold to many on purpose)
    CheckOnly, // store nothing: only find the duplicates (ReadOnly when no store could follow)
    // Store the duplicates in stock or in the batch, leave out the keys already delivered:
    // "仍然入库" for an item that does not share keys. `duplicates` lists the delivered ones.
    StoreUndelivered,
};

// What a write to the stock came to.
enum class StockWrite {
    Done,
    CannotOpen,           // 库存卡密 missing or not a table file
    ReadOnly,             // 库存卡密 is write protected
    Busy,                 // another program holds the table past the wait
    DeliveredUnavailable, // 已发卡密 cannot be opened, so the check cannot be made
    FieldTooLong,         // a card number or password longer than its field
    Gone,                 // the card is no longer in stock (the delivery took it)
    Duplicate,            // an edit would make the card a duplicate
    Failed,               // any other write failure; nothing was written
};

struct StockImport {
    StockWrite outcome = StockWrite::Failed;
    std::size_t stored = 0;
    std::vector<DuplicateCard> duplicates; // every duplicate, in batch order
    std::size_t tooLongIndex = 0;          // FieldTooLong: the first card that does not fit
    std::string reason;                    // Failed: why, in a seller's words (disk full, ...)
};

struct StockEdit {
    StockWrite outcome = StockWrite::Failed;
    DuplicateCard duplicate; // Duplicate: where the edited card already is
};

} // namespace quorvel::data
