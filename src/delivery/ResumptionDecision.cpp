#include "delivery/ResumptionDecision.h"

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

JournalOrder ClaimTry(const JournalOrder& row, std::int64_t now, const RetrySchedule& schedule) {
    JournalOrder claimed = row;
    claimed.attempts = row.attempts + 1;
    claimed.nextAttempt = now + schedule.DelayAfter(claimed.attempts);
    claimed.updatedAt = now;
    return claimed;
}

namespace {

JournalOrder failed(const JournalOrder& row, std::string_view error, std::int64_t now,
                    const RetrySchedule& schedule) {
    JournalOrder after = row;
    after.lastError = std::string(error);
    after.updatedAt = now;
    if (!schedule.TriesLeft(row.attempts))
        after.state = JournalState::NeedsSeller;
    return after;
}

} // namespace

JournalOrder AfterMessage(const JournalOrder& claimed, bool handedOver, std::string_view error,
                          std::int64_t now, const RetrySchedule& schedule) {
    if (!handedOver)
        return failed(claimed, error, now, schedule);
    JournalOrder after = claimed;
    after.state = JournalState::Messaged;
    after.lastError.clear();
    after.updatedAt = now;
    return after;
}

JournalOrder AfterConsign(const JournalOrder& row, bool confirmed, std::string_view error,
                          std::int64_t now, const RetrySchedule& schedule) {
    if (!confirmed)
        return failed(row, error, now, schedule);
    JournalOrder after = row;
    after.consigned = true;
    after.lastError.clear();
    after.updatedAt = now;
    return after;
}

} // namespace quorvel::delivery
