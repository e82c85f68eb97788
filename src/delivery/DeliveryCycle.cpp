#include "delivery/DeliveryCycle.h"

#include "delivery/ShipmentConfirmation.h"
#include "text/Gbk.h"
#include "text/Texts.h"
#include "web/Endpoints.h"

#include <memory>
#include <optional>
#include <utility>

namespace quorvel::delivery {

std::string_view OutcomeName(OrderOutcome outcome) {
    switch (outcome) {
    case OrderOutcome::Delivered:
        return "delivered";
    case OrderOutcome::NotWaiting:
        return "not waiting for shipment";
    case OrderOutcome::AlreadyDelivered:
        return "already delivered";
    case OrderOutcome::NotWatched:
        return "item not watched";
    case OrderOutcome::BadQuantity:
        return "quantity below 1";
    case OrderOutcome::NoSellerNick:
        return "seller nickname unreadable";
    case OrderOutcome::NotAllotted:
        return "not enough keys in stock";
    case OrderOutcome::MessageFailed:
        return "message not handed over";
    case OrderOutcome::DeliveredTableUnavailable:
        return "delivered table unavailable";
    }
    return "?";
}

DeliveryPorts StandardDeliveryPorts(const CompiledPatterns& patterns, data::Tables& tables,
                                    im::NotifierPort& notifier, Fetch fetch) {
    DeliveryPorts ports;
    // One reader for every pass: it keeps the last page and its match lists. Passes never
    // overlap, so it has one user at a time.
    auto reader = std::make_shared<OrderListReader>(patterns, fetch);
    ports.readOrders = [reader] {
        std::vector<OrderEntry> orders;
        reader->Read(orders);
        return orders;
    };
    ports.tables = &tables;
    ports.notifier = &notifier;
    ports.confirmShipment = [fetch](const OrderEntry& order) {
        return ShipmentConfirmation(order, fetch);
    };
    ports.clock = SystemClock();
    ports.listRead = [reader] {
        return ClassifyListRead(reader->LastAnswer(), reader->PageText(), reader->LastReading());
    };
    return ports;
}

std::string DeliveryMessage(std::string_view deliveryText) {
    std::string message(deliveryText);
    message.append(text::kDeliveryClosing.gbk);
    return message;
}

namespace {

// The login page instead of the list: the answer ended on the login host, or the page names the
// login host while not one order title matched (a list page that links to the login host still
// has its orders).
bool isLoginPage(const web::HttpFetchResult& answer, std::string_view pageText,
                 const PageReading& reading) {
    const std::string& loginHost = web::Hosts().login;
    if (!answer.finalUrl.empty() && web::UrlHost(answer.finalUrl, false) == loginHost) {
        return true;
    }
    return reading.matches[static_cast<std::size_t>(PatternId::Title)].empty() &&
           text::Contains(pageText, loginHost);
}

bool holdsOrderMarkup(std::string_view pageText) {
    return text::Contains(pageText, text::kOrderMarkupNumber.gbk) ||
           text::Contains(pageText, text::kOrderMarkupId.gbk);
}

} // namespace

ListRead ClassifyListRead(const web::HttpFetchResult& answer, std::string_view pageText,
                          const PageReading& reading) {
    if (isLoginPage(answer, pageText, reading)) {
        return ListRead::LoginPage;
    }
    if (!answer.Succeeded()) {
        return ListRead::FetchFailed;
    }
    if (!reading.shortLists.empty() || reading.outOfOrder ||
        (reading.orders.empty() && holdsOrderMarkup(pageText))) {
        return ListRead::Unreadable;
    }
    return ListRead::Trusted;
}

namespace {

// The tests before anything is fetched or taken, in their fixed order.
std::optional<OrderOutcome> screen(const OrderEntry& order, const data::Tables& tables) {
    if (order.status != 2)
        return OrderOutcome::NotWaiting;
    const std::optional<bool> delivered = tables.IsOrderDelivered(order.orderNumber);
    if (!delivered)
        return OrderOutcome::DeliveredTableUnavailable;
    if (*delivered)
        return OrderOutcome::AlreadyDelivered;
    if (tables.IsItemWatched(order.itemTitle).value_or(false) == false)
        return OrderOutcome::NotWatched;
    if (order.quantity < 1)
        return OrderOutcome::BadQuantity;
    return std::nullopt;
}

// An allotment refused for lack of keys (not for a table failure) leaves the order waiting.
void noteShortage(PassReport& report, const data::Tables& tables, const OrderEntry& order) {
    const std::optional<std::int64_t> inStock = tables.CountStockCards(order.itemTitle);
    if (inStock && *inStock < order.quantity) {
        report.shortages.push_back({order.itemTitle, order.quantity, *inStock});
    }
}

} // namespace

PassReport RunDeliveryPass(const DeliveryPorts& ports) {
    PassReport report;
    if (ports.clock) {
        report.startedAt = ClockSeconds(ports.clock());
    }
    const std::vector<OrderEntry> orders = ports.readOrders();
    if (ports.listRead) {
        report.listRead = ports.listRead();
    }
    CardKeyAllotment allotment(*ports.tables, ports.clock);
    for (const OrderEntry& order : orders) {
        OrderReport entry{order, OrderOutcome::Delivered};
        if (const auto skip = screen(order, *ports.tables)) {
            entry.outcome = *skip;
            report.orders.push_back(std::move(entry));
            // Without 已发卡密 no order can be known undelivered: deliver nothing at all.
            if (*skip == OrderOutcome::DeliveredTableUnavailable)
                break;
            continue;
        }
        const std::string sellerNick = ports.notifier->FetchSellerNick();
        if (sellerNick.empty()) {
            entry.outcome = OrderOutcome::NoSellerNick;
            report.orders.push_back(std::move(entry));
            continue;
        }
        const auto text = allotment.ComposeDelivery(order.orderNumber, order.itemTitle,
                                                    order.buyerNick, order.quantity);
        if (!text) {
            noteShortage(report, *ports.tables, order);
            entry.outcome = OrderOutcome::NotAllotted;
            report.orders.push_back(std::move(entry));
            continue;
        }
        report.tablesChanged = true;
        const bool handedOver =
            ports.notifier->SendChatMessage(sellerNick, order.buyerNick, DeliveryMessage(*text));
        report.messageHandovers.push_back(handedOver);
        if (!handedOver) {
            // The keys stay recorded under the order, so later passes skip it; the order stays
            // waiting for shipment on the marketplace, where the seller sees it.
            entry.outcome = OrderOutcome::MessageFailed;
            report.orders.push_back(std::move(entry));
            continue;
        }
        entry.shipmentAnswered = ports.confirmShipment(order);
        ++report.delivered;
        report.orders.push_back(std::move(entry));
    }
    return report;
}

} // namespace quorvel::delivery
