#include "delivery/JournalTransitions.h"

#include <charconv>

#include <algorithm>
#include <cstdlib>

namespace quorvel::delivery {

using data::JournalOrder;
using data::JournalState;

std::optional<RetrySchedule> RetrySchedule::FromText(std::string_view text) {
    RetrySchedule schedule;
    schedule.delays.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, comma - start);
        if (item.empty() || item.size() > 9 ||
            !std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        schedule.delays.push_back(std::stoll(std::string(item)));
        start = comma + 1;
    }
    return schedule;
}

RetrySchedule RetrySchedule::FromEnvironment() {
    const char* text = std::getenv("QUORVEL_RETRY_SECONDS");
    if (text == nullptr)
        return {};
    return FromText(text).value_or(RetrySchedule{});
}

std::int64_t RetrySchedule::DelayAfter(std::int32_t tries) const {
    if (delays.empty())
        return 0;
    const auto index = static_cast<std::size_t>(std::max(tries, 1) - 1);
    return delays[std::min(index, delays.size() - 1)];
}

bool RetrySchedule::TriesLeft(std::int32_t triesMade) const {
    return triesMade <= static_cast<std::int32_t>(delays.size());
}

ResumePlan PlanResumption(const JournalOrder& row, ListSight sight, std::int64_t now,
                          const RetrySchedule& schedule) {
    ResumePlan plan{ResumeAction::Nothing, row, false};
    if (!data::IsUnfinished(row.state))
        return plan;
    // A retry time further ahead than any wait we set means the clock went back: wait the
    // full delay from now instead of for ever.
    const std::int64_t longest = now + schedule.DelayAfter(row.attempts);
    if (plan.row.nextAttempt > longest) {
        plan.row.nextAttempt = longest;
        plan.clockWentBack = true;
    }
    if (!sight.trusted)
        return plan; // a login page, an unreadable page or no answer concludes nothing
    if (!sight.onList) {
        if (!row.consigned && !sight.listShowsOrders)
            return plan; // a page without any order might not be the list at all
        plan.row.absentReads = row.absentReads + 1;
        if (plan.row.absentReads >= 2)
            plan.action = row.consigned ? ResumeAction::MarkShipped : ResumeAction::MarkLeftList;
        return plan;
    }
    plan.row.absentReads = 0;
    if (plan.row.nextAttempt > now)
        return plan;
    plan.action =
        row.state == JournalState::Allotted ? ResumeAction::SendMessage : ResumeAction::Consign;
    return plan;
}

namespace {

using E = data::JournalEventKind;

JournalStep step(JournalOrder after, E what, std::int64_t at, std::string_view detail = {}) {
    return {std::move(after), {{at, what, std::string(detail)}}};
}

// A failed step: the try's error kept, and the seller's turn once no try is left.
JournalStep failed(const JournalOrder& row, E what, std::string_view error, std::int64_t now,
                   const RetrySchedule& schedule) {
    JournalStep out = step(row, what, now, error);
    out.after.lastError = std::string(error);
    out.after.updatedAt = now;
    if (!schedule.TriesLeft(row.attempts)) {
        out.after.state = JournalState::NeedsSeller;
        out.events.push_back({now, E::NeedsSeller, ""});
    }
    return out;
}

// The amount as the shortest decimal that reads back as the same float ("37.5", "0.3").
std::string amountText(float amount) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, amount);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

JournalOrder rowOf(const OrderEntry& order, std::int64_t now) {
    JournalOrder row;
    row.amount = amountText(order.amount);
    row.orderNumber = order.orderNumber;
    row.orderId = order.orderId;
    row.itemTitle = order.itemTitle;
    row.buyerNick = order.buyerNick;
    row.quantity = order.quantity;
    row.createdAt = now;
    row.updatedAt = now;
    return row;
}

} // namespace

JournalStep FirstRow(const OrderEntry& order, std::int64_t now, const RetrySchedule& schedule) {
    JournalOrder row = rowOf(order, now);
    row.state = JournalState::Allotted;
    row.attempts = 1;
    row.nextAttempt = now + schedule.DelayAfter(1);
    return step(std::move(row), E::Allotted, now);
}

JournalStep AdoptedRow(const OrderEntry& order, std::int64_t now, std::string_view why) {
    JournalOrder row = rowOf(order, now);
    row.state = JournalState::NeedsSeller;
    row.lastError = std::string(why);
    return step(std::move(row), E::BeforeJournal, now);
}

JournalStep ClaimTry(const JournalOrder& row, bool stillListed, std::int64_t now,
                     const RetrySchedule& schedule) {
    JournalOrder claimed = row;
    claimed.attempts = row.attempts + 1;
    claimed.nextAttempt = now + schedule.DelayAfter(claimed.attempts);
    claimed.updatedAt = now;
    const std::string tries = std::to_string(claimed.attempts);
    return step(std::move(claimed), stillListed ? E::StillListed : E::Attempt, now, tries);
}

JournalStep AfterMessage(const JournalOrder& claimed, bool handedOver, std::string_view error,
                         std::int64_t now, const RetrySchedule& schedule) {
    if (!handedOver)
        return failed(claimed, E::MessageFailed, error, now, schedule);
    JournalOrder after = claimed;
    after.state = JournalState::Messaged;
    after.lastError.clear();
    after.updatedAt = now;
    return step(std::move(after), E::HandedOver, now);
}

JournalStep AfterConsign(const JournalOrder& row, bool confirmed, std::string_view error,
                         std::int64_t now, const RetrySchedule& schedule) {
    if (!confirmed)
        return failed(row, E::ConsignFailed, error, now, schedule);
    JournalOrder after = row;
    after.consigned = true;
    after.lastError.clear();
    after.updatedAt = now;
    return step(std::move(after), E::Consigned, now);
}

JournalStep OffTheList(const JournalOrder& row, bool shipped, std::int64_t now) {
    JournalOrder after = row;
    after.state = shipped ? JournalState::Shipped : JournalState::LeftList;
    after.updatedAt = now;
    return step(std::move(after), shipped ? E::Shipped : E::LeftList, now);
}

JournalStep Bookkeeping(const JournalOrder& row, const ResumePlan& plan, std::int64_t now) {
    JournalStep out{plan.row, {}};
    const std::int64_t at = now;
    if (plan.clockWentBack)
        out.events.push_back({at, E::ClockBack, ""});
    else if (plan.row.absentReads > row.absentReads)
        out.events.push_back({at, E::Absent, ""});
    return out;
}

std::optional<JournalStep> DoneByHand(const JournalOrder& row, std::int64_t now) {
    if (row.state == JournalState::DoneByHand)
        return std::nullopt;
    JournalOrder after = row;
    after.state = JournalState::DoneByHand;
    after.updatedAt = now;
    return step(std::move(after), E::DoneByHand, now);
}

data::JournalEvent ResendEvent(bool handedOver, std::string_view error, std::int64_t now) {
    return {now, handedOver ? E::Resent : E::ResendFailed, std::string(error)};
}

} // namespace quorvel::delivery
