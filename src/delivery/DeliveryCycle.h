// One delivery pass: read the to-ship list, and for each due order take its keys, tell the
// buyer and mark the order shipped. Qt-free; the window runs it through DeliveryScheduler.
#pragma once

#include "data/Allotment.h"
#include "data/Backup.h"
#include "data/Tables.h"
#include "delivery/CardKeyAllotment.h"
#include "delivery/FetchPort.h"
#include "delivery/JournalTransitions.h"
#include "delivery/LocalClock.h"
#include "delivery/MarketAnswer.h"
#include "delivery/OrderEntry.h"
#include "delivery/OrderListReader.h"
#include "im/NotifierPort.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::delivery {

// What became of one order of the list.
enum class OrderOutcome {
    Delivered,        // keys taken, message handed over, consignment posted
    NotWaiting,       // status other than 2
    AlreadyDelivered, // its order number is in 已发卡密
    NotWatched,       // title not in 监控宝贝 (or that table cannot be opened)
    BadQuantity,      // quantity 0 or less
    NoSellerNick,     // the seller's nickname could not be read: nothing taken
    NotAllotted, // fewer keys in stock than the quantity, or a table or write failed: nothing taken
                 // (OrderReport::allotment says which)
    MessageFailed, // keys taken and recorded, message not handed over: not marked shipped
    DeliveredTableUnavailable, // 已发卡密 cannot be opened: the pass stopped here
    ConsignmentFailed, // keys taken, message handed over, consignment not taken: retried later
    // Orders of the delivery journal, resumed before new orders:
    Resumed,            // allotted: message sent again from its records, consignment taken
    ConsignRetried,     // messaged: consignment posted again and taken
    RetryFailed,        // a retry failed; the order waits for its next try
    Waiting,            // in the journal, not due (or the list read concludes nothing)
    Shipped,            // consigned and gone from two trusted list reads in a row
    LeftList,           // gone from two trusted list reads without a consignment of ours
    NeedsSeller,        // retries used up, or delivered before the journal existed
    JournalUnavailable, // 发货进度.db missing, not ours, damaged or read-only: nothing new
    Deferred, // the IM client failed earlier in this pass: not tried now (no keys, no try used)
};

std::string_view OutcomeName(OrderOutcome outcome);

struct OrderReport {
    OrderEntry order;
    OrderOutcome outcome;
    bool shipmentAnswered = false; // the consignment was taken (Delivered, Resumed, ...)
    std::string error = {};        // GBK, what went wrong this pass (journal's last error)
    // An allotment that took nothing: why (short stock, a table, the journal, a field, a write).
    std::optional<data::AllotmentOutcome> allotment = {};
};

// An order that waits for keys the stock does not hold.
struct StockShortage {
    std::string itemTitle;
    std::int32_t needed = 0;
    std::int64_t inStock = 0;
};

struct PassReport {
    std::vector<OrderReport> orders; // in list order; orders after a stop are not listed
    bool tablesChanged = false;      // some keys left the stock: the lists need a refresh
    int delivered = 0;
    std::int64_t startedAt = 0; // the clock's seconds when the pass began
    ListRead listRead = ListRead::Trusted;
    bool nickLoginPage = false; // the base-info page answered with the login page
    // Every chat hand-over the pass attempted, in order: true when the IM client took it.
    std::vector<bool> messageHandovers;
    std::vector<StockShortage> shortages;
    // Orders whose retries ran out in this pass (their journal state became "needs the seller").
    std::vector<std::string> needsSeller;
    int failed = 0; // orders that met a failure this pass (message, consignment)
    // Why the delivery journal could not be used (English words); empty when it could. The
    // pass then takes nothing and sends nothing.
    std::string journalProblem;
    // The first allotment of the pass refused for a table or a write (tables unusable, write
    // failed: a full disk, a write-protected file); later orders were still tried.
    std::optional<data::AllotmentOutcome> allotmentProblem;
    bool journalChanged = false; // some journal row changed: the journal page needs a refresh
    // The daily backup, when one was due after the pass: nullopt when none was, its outcome
    // otherwise (a failure is an alert until a backup works again).
    std::optional<data::BackupResult> backup;
};

// What a pass reaches. Tests hand in fakes for the network and the IM client only.
struct DeliveryPorts {
    std::function<ListReading()> readList;
    data::Tables* tables = nullptr; // the journal is 发货进度.db in the same directory
    im::NotifierPort* notifier = nullptr;
    std::function<ConsignVerdict(const OrderEntry&)> confirmShipment;
    Clock clock;
    RetrySchedule retry;
};

// The production wiring: the reader and the consignment on `fetch`, the system clock, the
// retry schedule of QUORVEL_RETRY_SECONDS or the standard one.
// REQUIRES: patterns, tables and notifier outlive every pass run with the ports.
DeliveryPorts StandardDeliveryPorts(const CompiledPatterns& patterns, data::Tables& tables,
                                    im::NotifierPort& notifier, Fetch fetch);

// The message sent to the buyer: the delivery text and the closing line.
std::string DeliveryMessage(std::string_view deliveryText);

// The message that sends an order's recorded keys again: the delivery text of its records in
// 已发卡密 (record order, the records' item title) and the closing line. nullopt when the
// table cannot be read or holds no record of the order.
std::optional<std::string> RecordedDeliveryMessage(const data::Tables& tables,
                                                   std::string_view orderNumber);

// Runs one pass to its end: first the journal's unfinished orders that are due, then new
// orders. Never throws for a failed step; reports what it did.
PassReport RunDeliveryPass(const DeliveryPorts& ports);

} // namespace quorvel::delivery
