// Power cuts: the real allotment, journal updates, the seller's edits and an import run on a VFS
// that keeps only what a sync made durable; the power is cut before every durable event of a
// short scripted sequence (once dropping the unsynced writes, once tearing the last one) and at
// random events of a longer one. After each cut the files are reopened (hot journals roll back)
// and checked: the crash harness's invariants, and that every commit that was acknowledged
// before the cut is still there.
//
// QUORVEL_POWERCUT_RANDOM=N sets the random cuts (default 24), QUORVEL_POWERCUT_SEED the seed.
#include "PowerCutVfs.h"

#include "InvariantCheck.h"

#include "data/Allotment.h"
#include "data/DeliveryJournal.h"
#include "data/ShippedTables.h"
#include "data/Sqlite.h"
#include "data/Tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;
using data::JournalState;

const std::string kItemA = "\xD4\xC2\xBF\xA8"; // 月卡
const std::string kItemB = "Week card";

int rank(JournalState state) {
    switch (state) {
    case JournalState::Allotted:
        return 0;
    case JournalState::Messaged:
        return 1;
    default:
        return 2;
    }
}

std::string shown(const data::JournalOrder& row) {
    return std::string(data::JournalStateKey(row.state)) + (row.consigned ? " (consigned)" : "");
}

// One run of operations on a data directory, keeping the ledger and what was acknowledged.
class Workload {
  public:
    explicit Workload(const fs::path& dir) : m_dir(dir), m_tables(dir), m_journal(dir) {}

    crashtest::Ledger ledger;
    std::set<std::string> allotted;                 // orders whose allotment returned keys
    std::map<std::string, data::JournalOrder> rows; // each order's row as last acknowledged

    void addCards(const std::string& item, int n) {
        const auto cards = newCards(item, n);
        if (m_tables.AddStockCards(cards))
            settle(cards);
    }
    void importCards(const std::string& item, int n) {
        const auto cards = newCards(item, n);
        if (m_tables.ImportStockCards(cards, data::DuplicatePolicy::Skip).outcome ==
            data::StockWrite::Done)
            settle(cards);
    }
    // The stock page's delete: one key by its id, sometimes purged at once.
    void deleteKey(const std::string& item, bool purge) {
        const auto cards = m_tables.ReadStockCards(item);
        if (cards.empty())
            return;
        const std::string number = cards.front().cardNumber;
        if (ledger.deletedBySeller.count(number) != 0)
            return;
        ledger.uncertain.insert(number);
        if (m_tables.MarkStockCardsById({cards.front().id}) && (!purge || m_tables.PurgeStock())) {
            ledger.uncertain.erase(number);
            ledger.deletedBySeller.insert(number);
        }
    }
    void allot(const std::string& item, int quantity) {
        const std::string number = "T" + std::to_string(++m_orders);
        const crashtest::KnownOrder order{
            number, "id" + number, item, "buyer" + std::to_string(m_orders % 3), quantity, true};
        ledger.orders[number] = order;
        data::JournalOrder row;
        row.orderNumber = number;
        row.orderId = order.id;
        row.itemTitle = item;
        row.buyerNick = order.buyer;
        row.quantity = quantity;
        row.attempts = 1;
        row.createdAt = row.updatedAt = m_orders;
        const data::JournalEntry entry{row, {m_orders, data::JournalEventKind::Allotted, ""}};
        const auto taken = data::TakeStockCards(
            m_dir, number, item, quantity,
            [&](const data::StockCard& card) {
                return data::DeliveredRecord{item,
                                             number,
                                             order.buyer,
                                             std::to_string(quantity),
                                             card.cardNumber,
                                             card.cardPassword,
                                             "",
                                             "2026-12-13 02:00:00"};
            },
            entry);
        if (taken.taken()) {
            allotted.insert(number);
            rows[number] = row;
        }
    }
    // The journal's next step for the oldest order not yet shipped: handed over, consigned,
    // shipped.
    void advance() {
        for (auto& [number, row] : rows) {
            if (row.state == JournalState::Shipped)
                continue;
            data::JournalOrder after = row;
            after.updatedAt = row.updatedAt + 1;
            auto event = data::JournalEventKind::HandedOver;
            if (row.state == JournalState::Allotted) {
                after.state = JournalState::Messaged;
            } else if (!row.consigned) {
                after.consigned = true;
                event = data::JournalEventKind::Consigned;
            } else {
                after.state = JournalState::Shipped;
                event = data::JournalEventKind::Shipped;
            }
            if (m_journal.Update(row, after, {{after.updatedAt, event, ""}}))
                row = after;
            return;
        }
    }

    // What the check after a cut finds missing of the acknowledged commits.
    std::vector<std::string> lostCommits() const {
        std::vector<std::string> lost;
        for (const std::string& number : allotted) {
            const auto records = m_tables.ReadDeliveredRecordsOf(number);
            if (records.size() != static_cast<std::size_t>(ledger.orders.at(number).quantity))
                lost.push_back("allotment of " + number + " lost");
        }
        for (const auto& [number, row] : rows) {
            const auto found = m_journal.Find(number);
            if (!found || !*found) {
                lost.push_back("journal row of " + number + " lost");
                continue;
            }
            const data::JournalOrder& now = **found;
            if (rank(now.state) < rank(row.state) || now.consigned != row.consigned)
                lost.push_back("journal of " + number + " went back from " + shown(row) + " to " +
                               shown(now));
        }
        return lost;
    }

  private:
    std::vector<data::StockCard> newCards(const std::string& item, int n) {
        std::vector<data::StockCard> cards;
        for (int i = 0; i < n; ++i) {
            const std::string number = "K" + std::to_string(++m_cards);
            cards.push_back({item, number, "pw" + number, 0, 0});
            ledger.cards[number] = {item, number, "pw" + number};
            ledger.uncertain.insert(number);
        }
        return cards;
    }
    void settle(const std::vector<data::StockCard>& cards) {
        for (const auto& card : cards)
            ledger.uncertain.erase(card.cardNumber);
    }

    fs::path m_dir;
    data::Tables m_tables;
    data::DeliveryJournal m_journal;
    int m_cards = 0;
    int m_orders = 0;
};

void scripted(Workload& w) {
    w.addCards(kItemA, 6);
    w.importCards(kItemB, 4);
    w.allot(kItemA, 2);
    w.advance();
    w.deleteKey(kItemA, false);
    w.advance();
    w.allot(kItemB, 1);
    w.advance();
    w.deleteKey(kItemB, true);
    w.advance();
    w.allot(kItemA, 1);
}

void longer(Workload& w, unsigned seed) {
    std::mt19937 random(seed);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    w.addCards(kItemA, 8);
    w.addCards(kItemB, 8);
    for (int i = 0; i < 40; ++i) {
        const std::string& item = pick(0, 1) ? kItemA : kItemB;
        switch (pick(0, 5)) {
        case 0:
            w.addCards(item, pick(1, 3));
            break;
        case 1:
            w.importCards(item, pick(1, 4));
            break;
        case 2:
            w.deleteKey(item, pick(0, 1) == 0);
            break;
        case 3:
            w.allot(item, pick(1, 2));
            break;
        default:
            w.advance();
            break;
        }
    }
}

class PowerCut : public ::testing::Test {
  protected:
    PowerCut() {
        std::random_device seed;
        m_root = fs::canonical(fs::temp_directory_path()) /
                 ("quorvel-powercut-" + std::to_string(seed()) + std::to_string(seed()));
        fs::create_directories(m_root / "template");
        std::string why;
        if (!data::CreateShippedTables(m_root / "template", &why))
            ADD_FAILURE() << "cannot create tables: " << why;
    }
    ~PowerCut() override {
        data::sqlite::SetSynchronousForTest({});
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    struct Figures {
        int cuts = 0;
        int violations = 0;
        std::vector<std::string> first; // the first few, for the report
    };

    // One run from the template, cut before durable event `cutBefore` (none: a dry run);
    // returns the events the run made.
    template <class Run>
    int runOnce(Run&& run, std::optional<int> cutBefore, PowerCutVfs::Cut mode, Figures& figures) {
        const fs::path dir = m_root / "run";
        std::error_code ignored;
        fs::remove_all(dir, ignored);
        fs::copy(m_root / "template", dir);
        Workload w(dir);
        m_vfs.arm(dir, cutBefore, mode);
        run(w);
        const int events = m_vfs.events();
        const bool cut = m_vfs.poweredOff();
        m_vfs.applyCut();
        if (!cutBefore)
            return events;
        ++figures.cuts;
        auto problems = crashtest::CheckInvariants(dir, w.ledger, {}, {}).violations;
        for (auto& lost : w.lostCommits())
            problems.push_back(std::move(lost));
        if (!cut)
            problems.push_back("the cut never came");
        figures.violations += static_cast<int>(problems.size());
        for (auto& p : problems) {
            if (figures.first.size() < 8)
                figures.first.push_back("cut before event " + std::to_string(*cutBefore) + ": " +
                                        p);
        }
        return events;
    }

    // Every durable event of the scripted sequence, both ways of cutting.
    Figures everySyncPoint() {
        Figures figures;
        const int events = runOnce(scripted, std::nullopt, PowerCutVfs::Cut::Drop, figures);
        for (const auto mode : {PowerCutVfs::Cut::Drop, PowerCutVfs::Cut::Tear})
            for (int k = 1; k <= events; ++k)
                runOnce(scripted, k, mode, figures);
        return figures;
    }

    static void report(const char* what, const Figures& figures) {
        std::cout << what << ": " << figures.cuts << " cuts, " << figures.violations
                  << " violations\n";
        for (const auto& p : figures.first)
            std::cout << "  " << p << "\n";
    }

    fs::path m_root;
    PowerCutVfs m_vfs;
};

TEST_F(PowerCut, EverySyncPointOfAScriptedSequenceKeepsEveryPromise) {
    const Figures figures = everySyncPoint();
    report("power cut, every sync point (dropped and torn)", figures);
    EXPECT_GT(figures.cuts, 40);
    EXPECT_EQ(figures.violations, 0);
}

TEST_F(PowerCut, RandomPointsOfALongerSequenceKeepEveryPromise) {
    const char* count = std::getenv("QUORVEL_POWERCUT_RANDOM");
    const char* seedText = std::getenv("QUORVEL_POWERCUT_SEED");
    const int cuts = count != nullptr ? std::atoi(count) : 24;
    const unsigned seed =
        seedText != nullptr ? static_cast<unsigned>(std::atol(seedText)) : std::random_device{}();
    std::mt19937 random(seed);
    Figures figures;
    for (int i = 0; i < cuts; ++i) {
        const unsigned runSeed = static_cast<unsigned>(random());
        const auto run = [runSeed](Workload& w) { longer(w, runSeed); };
        const int events = runOnce(run, std::nullopt, PowerCutVfs::Cut::Drop, figures);
        const int k = std::uniform_int_distribution<int>(1, events)(random);
        runOnce(run, k, i % 2 == 0 ? PowerCutVfs::Cut::Drop : PowerCutVfs::Cut::Tear, figures);
    }
    report(("power cut, random points (seed " + std::to_string(seed) + ")").c_str(), figures);
    EXPECT_EQ(figures.violations, 0);
}

// What the durable setting mends: with FULL, a commit's deleted journal comes back after a cut
// and the next open rolls the commit back.
TEST_F(PowerCut, WithSynchronousFullACommitComesBack) {
    data::sqlite::SetSynchronousForTest("FULL");
    const Figures figures = everySyncPoint();
    report("power cut with synchronous=FULL", figures);
    EXPECT_GT(figures.violations, 0);
}

} // namespace
} // namespace quorvel::testing
