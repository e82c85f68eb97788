#include "delivery/JournalTransitions.h"

#include <gtest/gtest.h>

namespace quorvel::delivery {
namespace {

using data::JournalOrder;
using S = data::JournalState;
using A = ResumeAction;

constexpr std::int64_t kNow = 100000;

// What one pass does to a row, with the step results given: the decision, then the try.
struct Outcome {
    A action;
    JournalOrder row;
    bool messaged = false;  // the buyer was messaged in this pass
    bool consigned = false; // a consignment was posted in this pass
};

// A step as the journal writes it: its events must lead from the row's state to the step's.
JournalOrder apply(const JournalOrder& before, const JournalStep& step) {
    std::optional<S> reached = before.state;
    for (const data::JournalEvent& event : step.events)
        reached = data::JournalStateAfter(reached, event.what);
    EXPECT_EQ(reached, step.after.state) << "a step the journal would refuse";
    return step.after;
}

Outcome simulate(const JournalOrder& row, ListSight sight, bool messageOk, bool consignOk,
                 const RetrySchedule& schedule = {}) {
    const ResumePlan plan = PlanResumption(row, sight, kNow, schedule);
    Outcome out{plan.action, plan.row};
    switch (plan.action) {
    case A::SendMessage: {
        const JournalOrder claimed = apply(row, ClaimTry(plan.row, false, kNow, schedule));
        out.row = apply(claimed, AfterMessage(claimed, messageOk, "m", kNow, schedule));
        out.messaged = true;
        if (messageOk) {
            out.row = apply(out.row, AfterConsign(out.row, consignOk, "c", kNow, schedule));
            out.consigned = true;
        }
        break;
    }
    case A::Consign: {
        const JournalOrder claimed = apply(row, ClaimTry(plan.row, row.consigned, kNow, schedule));
        out.row = apply(claimed, AfterConsign(claimed, consignOk, "c", kNow, schedule));
        out.consigned = true;
        break;
    }
    case A::MarkShipped:
    case A::MarkLeftList:
        out.row = apply(row, OffTheList(plan.row, plan.action == A::MarkShipped, kNow));
        break;
    case A::Nothing:
        out.row = apply(row, Bookkeeping(row, plan, kNow));
        break;
    }
    return out;
}

struct Case {
    const char* name;
    S state;
    std::int32_t attempts;
    std::int64_t nextAttempt; // relative to now
    bool consignedBefore;
    std::int32_t absentBefore;
    bool trusted, onList, messageOk, consignOk;
    // expected
    A action;
    S state2;
    bool messaged, consigned, consigned2;
    std::int32_t attempts2, absent2;
};

constexpr bool T = true, F = false;

const Case kCases[] = {
    // name                      state        tries next  cons abs  trust list msg  cons
    {"allotted_resent_shipped", S::Allotted, 1, 0, F, 0, T, T, T, T, //
     A::SendMessage, S::Messaged, T, T, T, 2, 0},
    {"allotted_message_fails", S::Allotted, 1, 0, F, 0, T, T, F, T, //
     A::SendMessage, S::Allotted, T, F, F, 2, 0},
    {"allotted_consign_fails", S::Allotted, 1, 0, F, 0, T, T, T, F, //
     A::SendMessage, S::Messaged, T, T, F, 2, 0},
    {"messaged_consign_only", S::Messaged, 1, 0, F, 0, T, T, T, T, //
     A::Consign, S::Messaged, F, T, T, 2, 0},
    {"messaged_consign_fails", S::Messaged, 2, 0, F, 0, T, T, T, F, //
     A::Consign, S::Messaged, F, T, F, 3, 0},
    {"consigned_still_listed_due", S::Messaged, 1, 0, T, 0, T, T, T, T, //
     A::Consign, S::Messaged, F, T, T, 2, 0},
    {"untrusted_on_list", S::Allotted, 1, 0, F, 0, F, T, T, T, //
     A::Nothing, S::Allotted, F, F, F, 1, 0},
    {"untrusted_off_list_keeps_count", S::Messaged, 1, 0, T, 1, F, F, T, T, //
     A::Nothing, S::Messaged, F, F, T, 1, 1},
    {"first_absence_counts", S::Allotted, 1, 0, F, 0, T, F, T, T, //
     A::Nothing, S::Allotted, F, F, F, 1, 1},
    {"second_absence_never_consigned", S::Allotted, 1, 0, F, 1, T, F, T, T, //
     A::MarkLeftList, S::LeftList, F, F, F, 1, 2},
    {"second_absence_consigned", S::Messaged, 1, 0, T, 1, T, F, T, T, //
     A::MarkShipped, S::Shipped, F, F, T, 1, 2},
    {"second_absence_messaged_unconsigned", S::Messaged, 2, 0, F, 1, T, F, T, T, //
     A::MarkLeftList, S::LeftList, F, F, F, 2, 2},
    {"not_due", S::Allotted, 1, 30, F, 0, T, T, T, T, //
     A::Nothing, S::Allotted, F, F, F, 1, 0},
    {"present_again_resets_absence", S::Messaged, 1, 30, T, 1, T, T, T, T, //
     A::Nothing, S::Messaged, F, F, T, 1, 0},
    {"last_try_message_fails", S::Allotted, 4, 0, F, 0, T, T, F, T, //
     A::SendMessage, S::NeedsSeller, T, F, F, 5, 0},
    {"last_try_consign_fails", S::Messaged, 4, 0, F, 0, T, T, T, F, //
     A::Consign, S::NeedsSeller, F, T, F, 5, 0},
    {"last_try_succeeds", S::Messaged, 4, 0, F, 0, T, T, T, T, //
     A::Consign, S::Messaged, F, T, T, 5, 0},
    {"needs_seller_is_left_alone", S::NeedsSeller, 5, 0, F, 0, T, T, T, T, //
     A::Nothing, S::NeedsSeller, F, F, F, 5, 0},
    {"done_by_hand_is_left_alone", S::DoneByHand, 1, 0, F, 1, T, F, T, T, //
     A::Nothing, S::DoneByHand, F, F, F, 1, 1},
};

class Decision : public ::testing::TestWithParam<Case> {};

TEST_P(Decision, Table) {
    const Case& c = GetParam();
    JournalOrder row;
    row.orderNumber = "o";
    row.state = c.state;
    row.attempts = c.attempts;
    row.nextAttempt = kNow + c.nextAttempt;
    row.consigned = c.consignedBefore;
    row.absentReads = c.absentBefore;
    const Outcome out = simulate(row, {c.trusted, c.onList}, c.messageOk, c.consignOk);
    EXPECT_EQ(out.action, c.action);
    EXPECT_EQ(out.row.state, c.state2);
    EXPECT_EQ(out.messaged, c.messaged);
    EXPECT_EQ(out.consigned, c.consigned);
    EXPECT_EQ(out.row.consigned, c.consigned2);
    EXPECT_EQ(out.row.attempts, c.attempts2);
    EXPECT_EQ(out.row.absentReads, c.absent2);
    const bool failedNow = (out.messaged && !c.messageOk) || (out.consigned && !c.consignOk);
    EXPECT_EQ(!out.row.lastError.empty(), failedNow);
}

INSTANTIATE_TEST_SUITE_P(Cases, Decision, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) {
                             return std::string(p.param.name);
                         });

TEST(Retry, TriesFollowTheScheduleThenTheSeller) {
    const RetrySchedule schedule; // 1, 5, 15, 60 minutes
    JournalOrder row;
    row.state = S::Allotted;
    row.attempts = 0;
    std::vector<std::int64_t> waits;
    for (int i = 0; i < 6 && row.state == S::Allotted; ++i) {
        row = apply(row, ClaimTry(row, false, kNow, schedule));
        waits.push_back(row.nextAttempt - kNow);
        row = apply(row, AfterMessage(row, false, "down", kNow, schedule));
    }
    EXPECT_EQ(waits, (std::vector<std::int64_t>{60, 300, 900, 3600, 3600}));
    EXPECT_EQ(row.attempts, 5);
    EXPECT_EQ(row.state, S::NeedsSeller);
}

TEST(Retry, ClockGoingBackwardsNeverMakesAnOrderWaitForEver) {
    const RetrySchedule schedule;
    JournalOrder row;
    row.state = S::Allotted;
    row.attempts = 1;
    row.nextAttempt = kNow + 86400; // set before the clock went back a day
    const ResumePlan plan = PlanResumption(row, {true, true}, kNow, schedule);
    EXPECT_TRUE(plan.clockWentBack);
    EXPECT_EQ(plan.action, A::Nothing);
    EXPECT_EQ(plan.row.nextAttempt, kNow + 60);
    EXPECT_EQ(PlanResumption(plan.row, {true, true}, kNow + 60, schedule).action, A::SendMessage);

    row.nextAttempt = kNow + 60; // an ordinary wait is left as it is
    EXPECT_FALSE(PlanResumption(row, {true, true}, kNow, schedule).clockWentBack);
}

// The first row keeps the order's amount as the shortest text that reads back the same.
TEST(FirstRowAmount, KeepsTheListsAmount) {
    const RetrySchedule schedule;
    const std::pair<float, std::string> cases[] = {
        {37.5f, "37.5"}, {0.0f, "0"}, {static_cast<float>(0.1 * 3), "0.3"}, {1234.56f, "1234.56"}};
    for (const auto& [amount, text] : cases) {
        OrderEntry order;
        order.orderNumber = "1";
        order.amount = amount;
        EXPECT_EQ(FirstRow(order, 100, schedule).after.amount, text) << amount;
    }
}

TEST(Retry, ScheduleText) {
    EXPECT_EQ(RetrySchedule::FromText("1,5,15")->delays, (std::vector<std::int64_t>{1, 5, 15}));
    EXPECT_EQ(RetrySchedule::FromText("0")->delays, (std::vector<std::int64_t>{0}));
    for (const char* bad : {"", "1,", ",1", "1,,2", "-1", "1.5", "a", " 1", "9999999999"})
        EXPECT_FALSE(RetrySchedule::FromText(bad).has_value()) << bad;
}

} // namespace
} // namespace quorvel::delivery
