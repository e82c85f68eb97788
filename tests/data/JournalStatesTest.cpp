#include "data/JournalStates.h"

#include "DataTestSupport.h"
#include "data/DeliveryJournal.h"
#include "data/ShippedTables.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

namespace quorvel::data {
namespace {

using E = JournalEventKind;
using S = JournalState;
using From = std::optional<JournalState>;

// Every transition the journal allows, (from, event) -> to; every pair not listed is refused.
// The same table as the comment under the enum, written out in full.
const std::map<std::pair<From, E>, S>& allowed() {
    static const std::map<std::pair<From, E>, S> kAllowed = [] {
        std::map<std::pair<From, E>, S> t;
        t[{std::nullopt, E::Allotted}] = S::Allotted;
        t[{std::nullopt, E::BeforeJournal}] = S::NeedsSeller;
        for (const E e : {E::Attempt, E::Absent, E::ClockBack, E::MessageFailed})
            t[{S::Allotted, e}] = S::Allotted;
        t[{S::Allotted, E::HandedOver}] = S::Messaged;
        for (const E e :
             {E::Attempt, E::StillListed, E::Absent, E::ClockBack, E::Consigned, E::ConsignFailed})
            t[{S::Messaged, e}] = S::Messaged;
        t[{S::Messaged, E::Shipped}] = S::Shipped;
        for (const S s : {S::Allotted, S::Messaged}) {
            t[{s, E::LeftList}] = S::LeftList;
            t[{s, E::NeedsSeller}] = S::NeedsSeller;
        }
        for (const S s : kAllJournalStates) {
            t[{s, E::Resent}] = s;
            t[{s, E::ResendFailed}] = s;
            if (s != S::DoneByHand)
                t[{s, E::DoneByHand}] = S::DoneByHand;
        }
        return t;
    }();
    return kAllowed;
}

std::string name(From from) {
    return from ? std::string(JournalStateKey(*from)) : "(no row)";
}

TEST(JournalStates, EveryTransitionOfEveryStateAndEvent) {
    std::vector<From> froms{std::nullopt};
    froms.insert(froms.end(), kAllJournalStates.begin(), kAllJournalStates.end());
    int checked = 0;
    for (const From from : froms) {
        for (const E event : kAllJournalEvents) {
            const auto it = allowed().find({from, event});
            const std::optional<S> want =
                it == allowed().end() ? std::nullopt : std::optional(it->second);
            EXPECT_EQ(JournalStateAfter(from, event), want)
                << name(from) << " --" << JournalEventKey(event) << "-->";
            ++checked;
        }
    }
    EXPECT_EQ(checked, 7 * 16);
}

TEST(JournalStates, WordsAreDistinctAndReadBack) {
    std::set<std::string_view> words;
    for (const S s : kAllJournalStates) {
        EXPECT_EQ(JournalStateFromKey(JournalStateKey(s)), s);
        EXPECT_TRUE(words.insert(JournalStateKey(s)).second) << JournalStateKey(s);
    }
    std::set<std::string_view> events;
    for (const E e : kAllJournalEvents) {
        EXPECT_EQ(JournalEventFromKey(JournalEventKey(e)), e);
        EXPECT_TRUE(events.insert(JournalEventKey(e)).second) << JournalEventKey(e);
    }
    // The words stored in journals written before: a rename would orphan their rows.
    EXPECT_EQ(words, (std::set<std::string_view>{"allotted", "messaged", "shipped", "left-list",
                                                 "needs-seller", "done-by-hand"}));
    EXPECT_EQ(JournalStateFromKey("Allotted"), std::nullopt);
    EXPECT_EQ(JournalEventFromKey("sent"), std::nullopt);
    EXPECT_EQ(UnfinishedStateList(), "('allotted', 'messaged')");
    EXPECT_TRUE(KeepsEveryState(E::Resent));
    EXPECT_FALSE(KeepsEveryState(E::Attempt));
}

// The journal writes only steps of the table: a row cannot jump from allotted to shipped.
TEST(JournalStates, TheJournalRefusesAStepTheTableDoesNotAllow) {
    testing::TempDir dir;
    ASSERT_TRUE(CreateShippedTables(dir.path()));
    DeliveryJournal journal(dir.path());
    JournalOrder row;
    row.orderNumber = "1";
    ASSERT_TRUE(journal.Adopt(row, {1, E::Allotted, ""}));
    JournalOrder shipped = row;
    shipped.state = S::Shipped;
    EXPECT_FALSE(journal.Update(row, shipped, {{2, E::Shipped, ""}}));
    EXPECT_FALSE(journal.Update(row, shipped, {}));
    JournalOrder messaged = row;
    messaged.state = S::Messaged;
    ASSERT_TRUE(journal.Update(row, messaged, {{2, E::HandedOver, ""}}));
    EXPECT_TRUE(journal.Update(messaged, shipped, {{3, E::Shipped, ""}}));
    const auto events = journal.Events("1");
    ASSERT_TRUE(events);
    EXPECT_EQ(*events, (std::vector<JournalEvent>{
                           {1, E::Allotted, ""}, {2, E::HandedOver, ""}, {3, E::Shipped, ""}}));
}

} // namespace
} // namespace quorvel::data
