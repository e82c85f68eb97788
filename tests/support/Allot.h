// The allotment as tests call it when they only need keys to leave the stock: the journal entry
// of the order is made up from its number, item and count.
#pragma once

#include "data/Allotment.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorvel::testing {

inline data::JournalEntry JournalEntryFor(std::string_view orderNumber, std::string_view itemTitle,
                                          std::int32_t quantity, std::string_view buyer = {}) {
    data::JournalEntry entry;
    entry.order.orderNumber = std::string(orderNumber);
    entry.order.itemTitle = std::string(itemTitle);
    entry.order.buyerNick = std::string(buyer);
    entry.order.quantity = quantity;
    entry.order.state = data::JournalState::Allotted;
    entry.order.attempts = 1;
    entry.event.what = data::JournalEventKind::Allotted;
    return entry;
}

inline data::AllotmentOutcome Allot(const std::filesystem::path& dataDirectory,
                                    std::string_view orderNumber, std::string_view itemTitle,
                                    std::int32_t count, const data::RecordFor& recordFor) {
    return data::TakeStockCards(dataDirectory, orderNumber, itemTitle, count, recordFor,
                                JournalEntryFor(orderNumber, itemTitle, count));
}

} // namespace quorvel::testing
