#include "delivery/CardKeyAllotment.h"

#include "text/Gbk.h"
#include "text/Texts.h"

#include <utility>

namespace quorvel::delivery {

std::string DeliveryText(std::string_view itemTitle, const std::vector<data::StockCard>& cards) {
    std::string out;
    out.append(text::kDeliveryHead.gbk).append(itemTitle).append(text::kDeliveryHeadTail.gbk);
    for (const data::StockCard& card : cards) {
        out.append(text::kDeliveryCardNumber.gbk).append(card.cardNumber);
        out.append(text::kDeliveryCardPassword.gbk).append(card.cardPassword);
        out.append(text::kLineBreak.gbk);
    }
    return out;
}

std::string DeliveryTimeText(const LocalTime& time) {
    return text::DeliveryTimeText(time.year, time.month, time.day, time.hour, time.minute,
                                  time.second);
}

CardKeyAllotment::CardKeyAllotment(data::Tables& tables, Clock clock)
    : m_tables(tables), m_clock(std::move(clock)) {}

ComposedDelivery CardKeyAllotment::ComposeDelivery(const data::JournalEntry& journal) {
    const data::JournalOrder& order = journal.order;
    const std::string quantityText = text::IntToText(order.quantity);
    const auto recordFor = [&](const data::StockCard& card) {
        data::DeliveredRecord record;
        record.itemName = order.itemTitle;
        record.orderNumber = order.orderNumber;
        record.buyerNick = order.buyerNick;
        record.quantity = quantityText;
        record.cardNumber = card.cardNumber;
        record.cardPassword = card.cardPassword;
        record.deliveredAt = DeliveryTimeText(m_clock()); // read for each record
        return record;
    };
    ComposedDelivery delivery{data::TakeStockCards(m_tables.Directory(), order.orderNumber,
                                                   order.itemTitle, order.quantity, recordFor,
                                                   journal),
                              {}};
    if (delivery.allotment.taken())
        delivery.text = DeliveryText(order.itemTitle, delivery.allotment.cards);
    return delivery;
}

} // namespace quorvel::delivery
