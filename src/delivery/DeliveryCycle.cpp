#include "delivery/DeliveryCycle.h"

#include "delivery/PassRun.h"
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
    case OrderOutcome::ConsignmentFailed:
        return "consignment not taken";
    case OrderOutcome::Resumed:
        return "message sent again and consigned";
    case OrderOutcome::ConsignRetried:
        return "consignment retried and taken";
    case OrderOutcome::RetryFailed:
        return "retry failed";
    case OrderOutcome::Waiting:
        return "waiting in the journal";
    case OrderOutcome::Shipped:
        return "shipment confirmed";
    case OrderOutcome::LeftList:
        return "left the list";
    case OrderOutcome::NeedsSeller:
        return "needs the seller";
    case OrderOutcome::JournalUnavailable:
        return "delivery journal unavailable";
    case OrderOutcome::Deferred:
        return "deferred: the IM client failed earlier in this pass";
    }
    return "?";
}

DeliveryPorts StandardDeliveryPorts(const CompiledPatterns& patterns, data::Tables& tables,
                                    im::NotifierPort& notifier, Fetch fetch) {
    DeliveryPorts ports;
    // One reader for every pass: it keeps the last page and its match lists. Passes never
    // overlap, so it has one user at a time.
    auto reader = std::make_shared<OrderListReader>(patterns, fetch);
    ports.readList = [reader] {
        ListReading list;
        list.read = reader->Read(list.orders);
        return list;
    };
    ports.tables = &tables;
    ports.notifier = &notifier;
    ports.confirmShipment = [fetch](const OrderEntry& order) {
        return ConfirmShipment(order, fetch);
    };
    ports.clock = SystemClock();
    ports.retry = RetrySchedule::FromEnvironment();
    return ports;
}

std::string DeliveryMessage(std::string_view deliveryText) {
    std::string message(deliveryText);
    message.append(text::kDeliveryClosing.gbk);
    return message;
}

std::optional<std::string> RecordedDeliveryMessage(const data::Tables& tables,
                                                   std::string_view orderNumber) {
    const std::vector<data::DeliveredRecord> records = tables.ReadDeliveredRecordsOf(orderNumber);
    if (records.empty())
        return std::nullopt;
    std::vector<data::StockCard> cards;
    for (const data::DeliveredRecord& record : records)
        cards.push_back({record.itemName, record.cardNumber, record.cardPassword, 0, 0});
    return DeliveryMessage(DeliveryText(records.front().itemName, cards));
}

PassReport RunDeliveryPass(const DeliveryPorts& ports) {
    return PassRun(ports).Run();
}

} // namespace quorvel::delivery
