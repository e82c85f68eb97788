// Takes an order's card keys out of the stock, records each delivered key and composes the
// text that lists them for the buyer.
#pragma once

#include "data/Allotment.h"
#include "data/Records.h"
#include "data/Tables.h"
#include "delivery/LocalClock.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::delivery {

// The buyer's text for a set of keys: head line, an empty line, one line per key.
std::string DeliveryText(std::string_view itemTitle, const std::vector<data::StockCard>& cards);

// 发货时间 of a delivered record.
std::string DeliveryTimeText(const LocalTime& time);

// The allotment's answer and, when the keys were taken, the text listing them.
struct ComposedDelivery {
    data::AllotmentOutcome allotment;
    std::string text;
};

class CardKeyAllotment {
  public:
    // REQUIRES: `tables` outlives the allotment.
    CardKeyAllotment(data::Tables& tables, Clock clock);

    // All or nothing, for the journal entry's order: when the stock holds at least its quantity
    // of keys of its item, the first of them (file order) leave the stock, one delivered record
    // per key is written and the order's journal row, in one transaction, and the text listing
    // them is returned. Otherwise nothing changes and the outcome says why.
    ComposedDelivery ComposeDelivery(const data::JournalEntry& journal);

  private:
    data::Tables& m_tables;
    Clock m_clock;
};

} // namespace quorvel::delivery
