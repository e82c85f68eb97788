// The pass with the delivery journal: resumption before new orders, confirmation by two trusted
// reads, bounded retries, orders from before the journal, and a journal that cannot be used.
#include "data/DeliveryJournal.h"
#include "delivery/DeliveryCycle.h"
#include "delivery/DeliveryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <iterator>

namespace quorvel::delivery {
namespace {

namespace fs = std::filesystem;
using data::JournalState;
using O = OrderOutcome;

OrderEntry order(std::string number, std::string title, std::int32_t quantity,
                 std::string nick = "buyer") {
    OrderEntry o;
    o.orderNumber = std::move(number);
    o.itemTitle = std::move(title);
    o.quantity = quantity;
    o.buyerNick = std::move(nick);
    o.orderId = "id-" + o.orderNumber;
    return o;
}

std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Resumption : ::testing::Test {
    testing::TempTables t;
    testing::RecordingNotifier notifier;
    std::vector<OrderEntry> page;
    ListRead read = ListRead::Trusted;
    std::deque<bool> consignAnswers; // front first; empty: taken
    std::vector<std::string> consigned;
    std::int64_t seconds = ClockSeconds({2013, 1, 5, 12, 0, 0});

    PassReport run() {
        DeliveryPorts ports;
        ports.readList = [this] { return ListReading{read, page}; };
        ports.tables = &t.tables();
        ports.notifier = &notifier;
        ports.confirmShipment = [this](const OrderEntry& o) {
            consigned.push_back(o.orderNumber);
            bool ok = true;
            if (!consignAnswers.empty()) {
                ok = consignAnswers.front();
                consignAnswers.pop_front();
            }
            return ConsignVerdict{ok, ok ? "" : "500"};
        };
        ports.clock = [this] { return ClockTime(seconds); };
        return RunDeliveryPass(ports);
    }
    std::vector<O> outcomes(const PassReport& r) {
        std::vector<O> out;
        for (const auto& o : r.orders)
            out.push_back(o.outcome);
        return out;
    }
    data::JournalOrder row(const std::string& number) {
        const auto found = data::DeliveryJournal(t.dir()).Find(number);
        EXPECT_TRUE(found && *found) << number;
        return found && *found ? **found : data::JournalOrder{};
    }
    // Lets the consignment leave the marketplace's list, as the marketplace does.
    void ship(const std::string& number) {
        std::erase_if(page, [&](const OrderEntry& o) { return o.orderNumber == number; });
    }
};

TEST_F(Resumption, FailingConsignmentIsRetriedOnScheduleWithTheSameKeysAndOneMessage) {
    t.watch("month");
    t.stock("month", "A1", "P1");
    t.stock("month", "A2", "P2");
    t.stock("month", "A3", "P3");
    page = {order("o", "month", 2)};
    consignAnswers = {false, false, false};

    EXPECT_EQ(outcomes(run()), (std::vector<O>{O::ConsignmentFailed}));
    EXPECT_EQ(row("o").state, JournalState::Messaged);
    for (const std::int64_t wait : {60, 300, 900}) {
        seconds += wait - 1;
        EXPECT_EQ(outcomes(run()), (std::vector<O>{O::Waiting})) << "before " << wait;
        seconds += 1;
        const PassReport r = run();
        EXPECT_EQ(outcomes(r), (std::vector<O>{wait == 900 ? O::ConsignRetried : O::RetryFailed}));
    }
    EXPECT_EQ(consigned.size(), 4u);
    EXPECT_TRUE(row("o").consigned);
    ASSERT_EQ(notifier.messages.size(), 1u); // only the consignment failed: one message
    EXPECT_EQ(t.stockNumbers("month"), (std::vector<std::string>{"A3"}));
    EXPECT_EQ(t.tables().ReadDeliveredRecordsOf("o").size(), 2u);

    ship("o");
    EXPECT_EQ(outcomes(run()), (std::vector<O>{O::Waiting})); // one trusted read without it
    EXPECT_EQ(outcomes(run()), (std::vector<O>{O::Shipped}));
    EXPECT_EQ(row("o").state, JournalState::Shipped);
    EXPECT_TRUE(run().orders.empty());
}

TEST_F(Resumption, ConsignmentStillListedOnTheNextTrustedReadIsRetried) {
    t.watch("month");
    t.stock("month", "A1", "P1");
    page = {order("o", "month", 1)};
    EXPECT_EQ(outcomes(run()), (std::vector<O>{O::Delivered}));
    EXPECT_EQ(outcomes(run()), (std::vector<O>{O::Waiting})); // still listed, not yet due
    seconds += 60;
    EXPECT_EQ(outcomes(run()), (std::vector<O>{O::ConsignRetried}));
    EXPECT_EQ(consigned, (std::vector<std::string>{"o", "o"}));
    EXPECT_EQ(notifier.messages.size(), 1u);
}

TEST_F(Resumption, ReadsThatAreNotTheMarketplacesWordConcludeNothing) {
    t.watch("month");
    t.stock("month", "A1", "P1");
    page = {order("o", "month", 1)};
    run();
    page.clear();
    for (const ListRead untrusted :
         {ListRead::LoginPage, ListRead::Unreadable, ListRead::FetchFailed, ListRead::LoginPage}) {
        read = untrusted;
        const PassReport r = run();
        EXPECT_EQ(r.listRead, untrusted);
        EXPECT_EQ(outcomes(r), (std::vector<O>{O::Waiting}));
    }
    EXPECT_EQ(row("o").state, JournalState::Messaged);
    read = ListRead::Trusted;
    run();
    EXPECT_EQ(outcomes(run()), (std::vector<O>{O::Shipped}));
}

TEST_F(Resumption, OrderGoneBeforeItsMessageLeftTheListWithoutOne) {
    t.watch("month");
    t.stock("month", "A1", "P1");
    page = {order("o", "month", 1)};
    notifier.handOver = false;
    EXPECT_EQ(outcomes(run()), (std::vector<O>{O::MessageFailed}));
    page = {order("u", "unwatched", 1)}; // the buyer cancelled; another order is listed
    notifier.handOver = true;
    seconds += 3600;
    run();
    EXPECT_EQ(outcomes(run()), (std::vector<O>{O::LeftList, O::NotWatched}));
    EXPECT_EQ(notifier.messages.size(), 1u);
    EXPECT_TRUE(consigned.empty());
}

// A page without a single order may be some other page: it never ends an order that was not
// consigned, however often it comes.
TEST_F(Resumption, EmptyListNeverEndsAnUnconsignedOrder) {
    t.watch("month");
    t.stock("month", "A1", "P1");
    page = {order("o", "month", 1)};
    notifier.handOver = false;
    run();
    page.clear();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(outcomes(run()), (std::vector<O>{O::Waiting}));
    EXPECT_EQ(row("o").state, JournalState::Allotted);
    EXPECT_EQ(row("o").absentReads, 0);
}

TEST_F(Resumption, RetriesRunOutIntoTheSellersHands) {
    t.watch("month");
    t.stock("month", "A1", "P1");
    page = {order("o", "month", 1)};
    notifier.handOver = false;
    PassReport r = run();
    for (int i = 0; i < 4; ++i) {
        seconds += 3600;
        r = run();
    }
    EXPECT_EQ(outcomes(r), (std::vector<O>{O::NeedsSeller}));
    EXPECT_EQ(r.needsSeller, (std::vector<std::string>{"o"}));
    EXPECT_EQ(row("o").attempts, 5);
    EXPECT_EQ(notifier.messages.size(), 5u);
    seconds += 86400;
    notifier.handOver = true;
    r = run();
    EXPECT_EQ(outcomes(r), (std::vector<O>{O::AlreadyDelivered}));
    EXPECT_EQ(notifier.messages.size(), 5u);
    EXPECT_TRUE(r.needsSeller.empty());
}

TEST_F(Resumption, OrderDeliveredBeforeTheJournalNeedsTheSellerAndGetsNoMessage) {
    t.watch("month");
    ASSERT_TRUE(t.tables().AppendDeliveredRecord({"month", "old", "b", "1", "X", "Y", "", ""}));
    page = {order("old", "month", 1)};
    read = ListRead::Unreadable; // an untrusted read does not adopt it
    EXPECT_EQ(outcomes(run()), (std::vector<O>{O::AlreadyDelivered}));
    read = ListRead::Trusted;
    const PassReport r = run();
    EXPECT_EQ(outcomes(r), (std::vector<O>{O::NeedsSeller}));
    EXPECT_EQ(r.needsSeller, (std::vector<std::string>{"old"}));
    EXPECT_EQ(row("old").state, JournalState::NeedsSeller);
    EXPECT_EQ(outcomes(run()), (std::vector<O>{O::AlreadyDelivered}));
    EXPECT_TRUE(notifier.messages.empty());
    EXPECT_TRUE(consigned.empty());
}

// After one failed hand-over the rest of the pass does not wait on the IM client again: the
// other orders are deferred, keeping their keys in stock and their tries.
TEST_F(Resumption, ImClientDownIsWaitedForOncePerPassWhateverTheOrders) {
    t.watch("month");
    for (int i = 0; i < 20; ++i) {
        t.stock("month", "A" + std::to_string(i), "P");
        page.push_back(order("o" + std::to_string(i), "month", 1));
    }
    notifier.handOver = false;
    PassReport r = run();
    EXPECT_EQ(r.messageHandovers, (std::vector<bool>{false}));
    EXPECT_EQ(r.failed, 1);
    const auto first = outcomes(r);
    EXPECT_EQ(std::count(first.begin(), first.end(), O::Deferred), 19);
    EXPECT_EQ(t.stockNumbers("month").size(), 19u);
    seconds += 60;
    r = run(); // o0 due again: one try, then the rest deferred
    EXPECT_EQ(r.messageHandovers, (std::vector<bool>{false}));
    EXPECT_EQ(row("o0").attempts, 2);
    notifier.handOver = true;
    seconds += 300;
    r = run();
    EXPECT_EQ(r.messageHandovers, std::vector<bool>(20, true));
    EXPECT_EQ(consigned.size(), 20u);
}

// One order the IM client keeps refusing does not use up the others' tries.
TEST_F(Resumption, OneRefusedBuyerHoldsOthersUpForOnePassAtMost) {
    t.watch("month");
    t.stock("month", "A1", "P1");
    t.stock("month", "A2", "P2");
    page = {order("bad", "month", 1, "nobody")};
    notifier.handOver = false; // the client refuses "nobody" (and, this pass, everyone)
    run();
    page.push_back(order("good", "month", 1, "amy"));
    seconds += 60; // "bad" is due and goes first
    EXPECT_EQ(outcomes(run()), (std::vector<O>{O::RetryFailed, O::Deferred}));
    notifier.handOver = true;
    EXPECT_EQ(outcomes(run()), (std::vector<O>{O::Waiting, O::Delivered}));
    EXPECT_EQ(t.tables().ReadDeliveredRecordsOf("good").size(), 1u);
}

struct LoginPageNotifier : testing::RecordingNotifier {
    std::string FetchSellerNick() override { return ""; }
    bool NickPageWasLoginPage() const override { return true; }
};

TEST_F(Resumption, SellerNickOnTheLoginPageIsReported) {
    t.watch("month");
    t.stock("month", "A1", "P1");
    page = {order("o", "month", 1)};
    LoginPageNotifier expired;
    DeliveryPorts ports;
    ports.readList = [this] { return ListReading{read, page}; };
    ports.tables = &t.tables();
    ports.notifier = &expired;
    ports.confirmShipment = [](const OrderEntry&) { return ConsignVerdict{true, {}}; };
    ports.clock = [this] { return ClockTime(seconds); };
    const PassReport r = RunDeliveryPass(ports);
    EXPECT_TRUE(r.nickLoginPage);
    EXPECT_EQ(outcomes(r), (std::vector<O>{O::NoSellerNick}));
    EXPECT_FALSE(run().nickLoginPage);
}

TEST_F(Resumption, ShortStockIsReported) {
    t.watch("month");
    t.stock("month", "A1", "P1");
    page = {order("o", "month", 3)};
    const PassReport r = run();
    ASSERT_EQ(r.shortages.size(), 1u);
    EXPECT_EQ(r.shortages[0].needed, 3);
    EXPECT_EQ(r.shortages[0].inStock, 1);
}

// Keys taken and "allotted" never disagree: when the journal row cannot be written, the keys
// stay in the stock and no record is written.
TEST_F(Resumption, AllotmentAndItsJournalRowAreOneTransaction) {
    t.stock("month", "A1", "P1");
    data::JournalOrder clash;
    clash.orderNumber = "o";
    clash.state = JournalState::DoneByHand;
    ASSERT_TRUE(
        data::DeliveryJournal(t.dir()).Adopt(clash, {1, data::JournalEventKind::DoneByHand, ""}));
    data::JournalEntry entry{clash, {1, data::JournalEventKind::Allotted, ""}};
    entry.order.state = JournalState::Allotted;
    const auto taken = data::TakeStockCards(
        t.dir(), "o", "month", 1,
        [](const data::StockCard&) {
            return data::DeliveredRecord{"month", "o", "b", "1", "", "", "", ""};
        },
        entry);
    EXPECT_FALSE(taken.taken());
    EXPECT_EQ(t.stockNumbers("month"), (std::vector<std::string>{"A1"}));
    EXPECT_TRUE(t.tables().ReadDeliveredRecordsOf("o").empty());
    EXPECT_EQ(row("o").state, JournalState::DoneByHand);
}

struct BadJournal {
    const char* name;
    void (*spoil)(const fs::path& file);
};

const BadJournal kBadJournals[] = {
    {"missing", [](const fs::path& f) { fs::remove(f); }},
    {"not_sqlite", [](const fs::path& f) { std::ofstream(f, std::ios::trunc) << "hello"; }},
    {"a_table_file",
     [](const fs::path& f) {
         fs::remove(f);
         fs::copy_file(data::TableFile(f.parent_path(), data::TableId::Settings), f);
     }},
    {"damaged",
     [](const fs::path& f) {
         std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
         io.seekp(100);
         io << std::string(3000, 'x');
     }},
    {"read_only",
     [](const fs::path& f) {
         fs::permissions(f, fs::perms::owner_read, fs::perm_options::replace);
     }},
};

class UnusableJournal : public Resumption, public ::testing::WithParamInterface<BadJournal> {};

TEST_P(UnusableJournal, TakesAndSendsNothingAndLeavesTheFileAlone) {
    t.watch("month");
    t.stock("month", "A1", "P1");
    page = {order("o", "month", 1)};
    const fs::path file = data::JournalFile(t.dir());
    GetParam().spoil(file);
    const bool existed = fs::exists(file);
    const std::string before = existed ? fileBytes(file) : "";
    const PassReport r = run();
    EXPECT_FALSE(r.journalProblem.empty());
    EXPECT_EQ(outcomes(r), (std::vector<O>{O::JournalUnavailable}));
    EXPECT_EQ(t.stockNumbers("month"), (std::vector<std::string>{"A1"}));
    EXPECT_TRUE(notifier.messages.empty());
    EXPECT_TRUE(consigned.empty());
    EXPECT_EQ(fs::exists(file), existed);
    if (existed) {
        EXPECT_EQ(fileBytes(file), before);
    }
    EXPECT_FALSE(data::DeliveryJournal(t.dir()).EnsureExists().ok() && existed);
}

INSTANTIATE_TEST_SUITE_P(Files, UnusableJournal, ::testing::ValuesIn(kBadJournals),
                         [](const ::testing::TestParamInfo<BadJournal>& p) {
                             return std::string(p.param.name);
                         });

TEST_F(Resumption, MissingJournalIsCreatedAtStartBesideTheTables) {
    fs::remove(data::JournalFile(t.dir()));
    EXPECT_TRUE(data::DeliveryJournal(t.dir()).EnsureExists().ok());
    testing::TempTables other;
    const fs::path empty = other.dir() / "empty";
    fs::create_directories(empty);
    EXPECT_FALSE(data::DeliveryJournal(empty).EnsureExists().ok());
    EXPECT_FALSE(fs::exists(data::JournalFile(empty)));
}

} // namespace
} // namespace quorvel::delivery
