#include "delivery/SellerActions.h"

#include "delivery/DeliveryCycle.h"
#include "delivery/JournalTransitions.h"
#include "text/Texts.h"

namespace quorvel::delivery {

std::mutex& HandOverLock() {
    static std::mutex lock;
    return lock;
}

ResendResult ResendRecordedKeys(const data::Tables& tables, im::NotifierPort& notifier,
                                std::string_view orderNumber, std::int64_t now) {
    data::DeliveryJournal journal(tables.Directory());
    const auto row = journal.Find(orderNumber);
    const auto message = RecordedDeliveryMessage(tables, orderNumber);
    ResendResult result;
    if (!row || !*row || !message) {
        result.error = std::string(text::kJournalErrorNoRecords.gbk);
    } else if (const std::string nick = notifier.FetchSellerNick(); nick.empty()) {
        result.error = std::string(text::kJournalErrorNick.gbk);
    } else {
        std::lock_guard lock(HandOverLock());
        result.handedOver = notifier.SendChatMessage(nick, (*row)->buyerNick, *message);
        if (!result.handedOver)
            result.error = std::string(text::kJournalErrorHandover.gbk);
    }
    journal.AddEvent(orderNumber, ResendEvent(result.handedOver, result.error, now));
    return result;
}

bool MarkDoneByHand(const std::filesystem::path& dataDirectory, std::string_view orderNumber,
                    std::int64_t now) {
    data::DeliveryJournal journal(dataDirectory);
    const auto row = journal.Find(orderNumber);
    if (!row || !*row)
        return false;
    const auto step = DoneByHand(**row, now);
    return step && journal.Update(**row, step->after, step->events);
}

} // namespace quorvel::delivery
