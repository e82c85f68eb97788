// One delivery pass: read the to-ship list, and for each due order take its keys, tell the
// buyer and mark the order shipped. Qt-free; the window runs it through DeliveryScheduler.
#pragma once

#include "data/Tables.h"
#include "delivery/CardKeyAllotment.h"
#include "delivery/FetchPort.h"
#include "delivery/LocalClock.h"
#include "delivery/OrderEntry.h"
#include "delivery/OrderListReader.h"
#include "im/NotifierPort.h"

#include <cstdint>
#include <functional>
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
    NotAllotted,      // fewer keys in stock than the quantity, or a table failed: nothing taken
    MessageFailed,    // keys taken and recorded, message not handed over: not marked shipped
    DeliveredTableUnavailable, // 已发卡密 cannot be opened: the pass stopped here
};

std::string_view OutcomeName(OrderOutcome outcome);

struct OrderReport {
    OrderEntry order;
    OrderOutcome outcome;
    bool shipmentAnswered = false; // the consignment got a response (Delivered only)
};

// How the to-ship list read went. Only a Trusted read is the marketplace's word: a 2xx answer
// from the list's own host that is not the login page and that the reader did not refuse.
enum class ListRead {
    Trusted,
    LoginPage,   // the list (or a redirect) answered with the login page: the session expired
    Unreadable,  // the reader refused the page, or it holds order markup yet yields no orders
    FetchFailed, // no answer, or a status other than 2xx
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
};

// What a pass reaches. Tests hand in fakes for the network and the IM client only.
struct DeliveryPorts {
    std::function<std::vector<OrderEntry>()> readOrders;
    data::Tables* tables = nullptr;
    im::NotifierPort* notifier = nullptr;
    std::function<bool(const OrderEntry&)> confirmShipment;
    Clock clock;
    // How the last readOrders went; unset: taken as Trusted.
    std::function<ListRead()> listRead;
};

// The verdict on one read of the to-ship list, from the answer (without its body), the cleaned
// page text and what the reader made of it.
ListRead ClassifyListRead(const web::HttpFetchResult& answer, std::string_view pageText,
                          const PageReading& reading);

// The production wiring: the reader and the consignment on `fetch`, the system clock.
// REQUIRES: patterns, tables and notifier outlive every pass run with the ports.
DeliveryPorts StandardDeliveryPorts(const CompiledPatterns& patterns, data::Tables& tables,
                                    im::NotifierPort& notifier, Fetch fetch);

// The message sent to the buyer: the delivery text and the closing line.
std::string DeliveryMessage(std::string_view deliveryText);

// Runs one pass to its end. Never throws for a failed step; reports what it did.
PassReport RunDeliveryPass(const DeliveryPorts& ports);

} // namespace quorvel::delivery
