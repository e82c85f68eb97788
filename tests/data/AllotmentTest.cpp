#include "DataTestSupport.h"
#include "data/DeliveryJournal.h"
#include "data/JournalSql.h"
#include "data/RecordTable.h"
#include "data/ShippedTables.h"
#include "data/Sqlite.h"
#include "data/Tables.h"
#include "support/Allot.h"
#include "text/Texts.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quorvel::data {
namespace {

using testing::ReadBytes;
using testing::TempDir;

DeliveredRecord recordOf(const StockCard& card, const std::string& order) {
    return {card.itemName, order, "buyer", "3", card.cardNumber, card.cardPassword, "", "t"};
}

auto forOrder(const std::string& order) {
    return [order](const StockCard& card) { return recordOf(card, order); };
}

class AllotmentTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(CreateShippedTables(m_dir.path())); }
    std::filesystem::path file(TableId id) const { return TableFile(m_dir.path(), id); }
    void addCards(const std::string& item, int from, int to) {
        std::vector<StockCard> cards;
        for (int i = from; i <= to; ++i) {
            cards.push_back({item, testing::Numbered(item, i), testing::Numbered("p", i)});
        }
        ASSERT_TRUE(m_tables.AddStockCards(cards));
    }
    std::vector<std::string> stockNumbers() {
        std::vector<std::string> numbers;
        for (const std::string item : {"A", "B"}) {
            for (const auto& card : m_tables.ReadStockCards(item)) {
                numbers.push_back(card.cardNumber);
            }
        }
        return numbers;
    }
    // The two files' bytes: what "nothing changed" means.
    std::pair<std::string, std::string> snapshot() {
        return {ReadBytes(file(TableId::Stock)), ReadBytes(file(TableId::Delivered))};
    }
    AllotmentOutcome take(const std::string& item, int count, const std::string& order) {
        return testing::Allot(m_dir.path(), order, item, count, forOrder(order));
    }

    TempDir m_dir;
    Tables m_tables{m_dir.path()};
};

TEST_F(AllotmentTest, TakesTheFirstCardsOfTheItemAndRecordsEachOne) {
    ASSERT_TRUE(m_tables.AddStockCards({{"A", "a1", "p1"},
                                        {"B", "b1", "q1"},
                                        {"A", "a2", "0"},
                                        {"A ", "a3", "p3"},
                                        {"A", "a4", "p4"},
                                        {"A", "a5", "p5"}}));
    const auto outcome = take("A", 3, "9001");
    ASSERT_TRUE(outcome.taken()) << Describe(outcome);
    const auto* taken = &outcome.cards;
    ASSERT_EQ(taken->size(), 3u);
    EXPECT_EQ((*taken)[0].cardNumber, "a1");
    EXPECT_EQ((*taken)[1].cardNumber, "a2");
    EXPECT_EQ((*taken)[1].cardPassword, "0");
    EXPECT_EQ((*taken)[2].cardNumber, "a4");
    EXPECT_GT((*taken)[0].id, 0);

    const auto records = m_tables.ReadDeliveredRecordsOf("9001");
    ASSERT_EQ(records.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i], recordOf((*taken)[i], "9001"));
    }
    // What is left keeps its order; other items are untouched.
    EXPECT_EQ(m_tables.ReadStockCards("A").size(), 1u);
    EXPECT_EQ(m_tables.ReadStockCards("A")[0].cardNumber, "a5");
    EXPECT_EQ(m_tables.ReadStockCards("B").size(), 1u);
    EXPECT_EQ(m_tables.ReadStockCards("A ").size(), 1u);
}

TEST_F(AllotmentTest, ShortStockTakesNothing) {
    addCards("A", 1, 2);
    const auto before = snapshot();
    const auto shortStock = take("A", 3, "1");
    EXPECT_EQ(shortStock.result, AllotmentResult::ShortStock);
    EXPECT_EQ(shortStock.inStock, 2);
    EXPECT_EQ(take("A", 0, "1").result, AllotmentResult::NothingAsked);
    const auto otherCase = take("a", 1, "1");
    EXPECT_EQ(otherCase.result, AllotmentResult::ShortStock);
    EXPECT_EQ(otherCase.inStock, 0);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(AllotmentTest, MarkedCardsAreNotHandedOut) {
    addCards("A", 1, 3);
    ASSERT_TRUE(m_tables.MarkStockCard(1));
    const auto taken = take("A", 1, "1");
    ASSERT_TRUE(taken.taken());
    EXPECT_EQ(taken.cards[0].cardNumber, "A2");
    EXPECT_EQ(m_tables.CountStockCards("A"), 1);
}

TEST_F(AllotmentTest, AFailingTableLeavesBothUntouched) {
    addCards("A", 1, 3);
    const auto deliveredBytes = ReadBytes(file(TableId::Delivered));
    const auto stockBytes = ReadBytes(file(TableId::Stock));
    TempDir aside;
    const auto restore = [&] {
        for (const TableId id : {TableId::Stock, TableId::Delivered}) {
            std::filesystem::remove(file(id));
        }
        testing::WriteBytes(file(TableId::Stock), stockBytes);
        testing::WriteBytes(file(TableId::Delivered), deliveredBytes);
    };
    using R = AllotmentResult;
    const struct {
        const char* what;
        std::function<void()> spoil;
        AllotmentResult result;
    } cases[] = {
        {"delivered missing", [&] { std::filesystem::remove(file(TableId::Delivered)); },
         R::TablesUnusable},
        {"delivered read-only", [&] { testing::MakeReadOnly(file(TableId::Delivered)); },
         R::WriteFailed},
        {"delivered is another table",
         [&] {
             std::filesystem::remove(file(TableId::Delivered));
             std::filesystem::copy_file(file(TableId::Stock), file(TableId::Delivered));
         },
         R::TablesUnusable},
        {"delivered damaged", [&] { testing::WriteBytes(file(TableId::Delivered), "garbage"); },
         R::TablesUnusable},
        {"stock missing", [&] { std::filesystem::remove(file(TableId::Stock)); },
         R::TablesUnusable},
        {"stock read-only", [&] { testing::MakeReadOnly(file(TableId::Stock)); }, R::WriteFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restore();
        c.spoil();
        const bool hadStock = std::filesystem::exists(file(TableId::Stock));
        const bool hadDelivered = std::filesystem::exists(file(TableId::Delivered));
        const std::string s = hadStock ? ReadBytes(file(TableId::Stock)) : "";
        const std::string d = hadDelivered ? ReadBytes(file(TableId::Delivered)) : "";
        const auto outcome = take("A", 1, "1");
        EXPECT_EQ(outcome.result, c.result) << Describe(outcome);
        if (c.result == R::WriteFailed) {
            EXPECT_EQ(outcome.failure, WriteFailure::ReadOnly) << Describe(outcome);
        }
        EXPECT_EQ(std::filesystem::exists(file(TableId::Stock)), hadStock);
        EXPECT_EQ(std::filesystem::exists(file(TableId::Delivered)), hadDelivered);
        if (hadStock) {
            EXPECT_EQ(ReadBytes(file(TableId::Stock)), s);
        }
        if (hadDelivered) {
            EXPECT_EQ(ReadBytes(file(TableId::Delivered)), d);
        }
    }
    restore();
    EXPECT_TRUE(take("A", 1, "1").taken()) << "usable again";
}

TEST_F(AllotmentTest, AnInterruptedAllotmentChangesNothing) {
    addCards("A", 1, 3);
    const auto before = snapshot();
    int calls = 0;
    const auto failSecond = [&](const StockCard& card) {
        if (++calls == 2) {
            throw std::runtime_error("clock failed");
        }
        return recordOf(card, "1");
    };
    EXPECT_THROW(testing::Allot(m_dir.path(), "1", "A", 2, failSecond), std::runtime_error);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(take("A", 3, "2").taken()) << "lock released";
}

// Another program commits a record of the order in the gap between opening (or attaching) the
// tables and the start of the transaction: every sequence must see it, whatever its cursor
// was when the tables were opened. The first order into an empty 已发卡密 is the case that
// once delivered an order twice.
TEST_F(AllotmentTest, ARecordCommittedBeforeTheTransactionBeganIsSeen) {
    const auto commitElsewhere = [](const std::filesystem::path& dir) {
        sqlite::Connection other;
        const auto delivered = TableFile(dir, TableId::Delivered).string();
        ASSERT_TRUE(other.open(sqlite::FileUri(delivered, "mode=rw"), false));
        auto& add = other.prepare("INSERT INTO records(f1, f2) VALUES(?, ?)");
        ASSERT_TRUE(add.ok() && add.bindBlob(1, "A").bindBlob(2, "7").run());
    };
    struct Gap {
        bool armed = true;
        explicit Gap(std::function<void()> commit) {
            RecordTable::SetBeforeBeginForTest([this, commit = std::move(commit)] {
                if (std::exchange(armed, false)) {
                    commit();
                }
            });
        }
        ~Gap() { RecordTable::SetBeforeBeginForTest({}); }
    };
    const struct {
        const char* sequence;
        std::function<bool(Tables&)> seesTheRecord;
    } cases[] = {
        {"allotment refuses the order",
         [](Tables& t) {
             return testing::Allot(t.Directory(), "7", "A", 1, forOrder("7")).result ==
                    AllotmentResult::AlreadyDelivered;
         }},
        {"order check", [](Tables& t) { return t.IsOrderDelivered("7") == true; }},
        {"records of the order",
         [](Tables& t) { return t.ReadDeliveredRecordsOf("7").size() == 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sequence);
        TempDir dir;
        ASSERT_TRUE(CreateShippedTables(dir.path()));
        Tables tables(dir.path());
        ASSERT_TRUE(tables.AddStockCards({{"A", "a1", "p1"}}));
        {
            Gap gap([&] { commitElsewhere(dir.path()); });
            EXPECT_TRUE(c.seesTheRecord(tables));
            EXPECT_FALSE(gap.armed) << "the seam ran";
        }
        EXPECT_EQ(tables.ReadDeliveredRecordsOf("7").size(), 1u) << "delivered once only";
        EXPECT_EQ(tables.CountStockCards("A"), 1) << "the card stays in stock";
    }
}

// The UI thread and the delivery worker at the same time: every sequence succeeds, no card is
// lost or handed out twice.
TEST_F(AllotmentTest, ConcurrentSequencesWaitForEachOther) {
    constexpr int kCards = 120;
    addCards("A", 1, kCards);
    std::atomic<int> failures{0};
    std::thread delivery([&] {
        for (int i = 0; i < kCards; ++i) {
            if (!m_tables.IsOrderDelivered(testing::Numbered("o", i)).has_value() ||
                !take("A", 1, testing::Numbered("o", i)).taken()) {
                ++failures;
            }
        }
    });
    std::thread ui([&] {
        for (int i = 0; i < 60; ++i) {
            std::vector<StockCard> batch;
            for (int k = 0; k < 4; ++k) {
                batch.push_back({"B", testing::Numbered("B", i * 4 + k), "p"});
            }
            bool ok = m_tables.AddStockCards(batch);
            const auto b = m_tables.ReadStockCards("B");
            std::vector<std::int64_t> ids;
            for (const auto& card : b) {
                ids.push_back(card.id);
            }
            ok = ok && b.size() == 4 && m_tables.MarkStockCardsById(ids) && m_tables.PurgeStock() &&
                 m_tables.ReadDeliveredRecords().has_value() &&
                 m_tables.IsItemWatched("A").has_value();
            if (!ok) {
                ++failures;
            }
        }
    });
    delivery.join();
    ui.join();
    EXPECT_EQ(failures.load(), 0);
    const auto delivered = m_tables.ReadDeliveredRecords();
    ASSERT_TRUE(delivered.has_value());
    std::set<std::string> handedOut;
    for (const auto& r : *delivered) {
        EXPECT_TRUE(handedOut.insert(r.cardNumber).second) << "twice: " << r.cardNumber;
    }
    EXPECT_EQ(handedOut.size(), static_cast<std::size_t>(kCards));
    EXPECT_TRUE(stockNumbers().empty());
}

// A process killed at any moment of its allotments: after recovery every card is either in
// the stock or in exactly one delivered record, and each order has all its records or none.
TEST_F(AllotmentTest, KillAtAnyMomentLosesNoCardAndRecordsNoneTwice) {
    constexpr int kCards = 3000;
    constexpr int kPerOrder = 2;
    addCards("A", 1, kCards);
    std::mt19937 gen(42);
    int killed = 0;
    for (int round = 0; round < 15; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int n = 0;; ++n) {
                const std::string order = std::to_string(getpid()) + testing::Numbered("-", n);
                if (!testing::Allot(m_dir.path(), order, "A", kPerOrder, forOrder(order)).taken()) {
                    _exit(0);
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(gen() % 300000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        killed += WIFSIGNALED(status) ? 1 : 0;
    }
    EXPECT_GT(killed, 0) << "the stock ran out before any kill";
    std::map<std::string, int> seen;
    for (const auto& number : stockNumbers()) {
        ++seen[number];
    }
    const auto delivered = m_tables.ReadDeliveredRecords();
    ASSERT_TRUE(delivered.has_value());
    std::map<std::string, int> perOrder;
    for (const auto& r : *delivered) {
        ++seen[r.cardNumber];
        ++perOrder[r.orderNumber];
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kCards)) << "a card was lost";
    for (const auto& [number, times] : seen) {
        EXPECT_EQ(times, 1) << number;
    }
    for (const auto& [order, count] : perOrder) {
        EXPECT_EQ(count, kPerOrder) << order;
    }
    EXPECT_FALSE(delivered->empty()) << "the children did deliver";
}

// A disk that fills up: while armed, every write to any file SQLite opens fails with
// SQLITE_FULL, as it does when the disk has no room left. Installed as the default file system
// layer of the process for its lifetime; the allotment opens its files through it.
class FullDisk {
  public:
    FullDisk() {
        s_base = sqlite3_vfs_find(nullptr);
        m_vfs = *s_base;
        m_vfs.pNext = nullptr;
        m_vfs.zName = "quorvel-full-disk";
        m_vfs.szOsFile = static_cast<int>(sizeof(File)) + s_base->szOsFile;
        m_vfs.xOpen = &open;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~FullDisk() {
        sqlite3_vfs_unregister(&m_vfs);
        s_full = false;
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    void fill(bool full) { s_full = full; }

  private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
        auto* file = reinterpret_cast<File*>(f);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        const int rc = s_base->xOpen(s_base, name, file->real, flags, out);
        file->base.pMethods = rc == SQLITE_OK ? &kMethods : nullptr;
        return rc;
    }
    static int write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
        if (s_full) {
            return SQLITE_FULL;
        }
        return real(f)->pMethods->xWrite(real(f), data, amount, offset);
    }

    static inline sqlite3_vfs* s_base = nullptr;
    static inline std::atomic<bool> s_full{false};
    // Version 1: no shared memory or memory mapping, which the tables (journal_mode=DELETE)
    // never use.
    static inline const sqlite3_io_methods kMethods = {
        1,
        [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
        [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
            return real(f)->pMethods->xRead(real(f), data, amount, offset);
        },
        &write,
        [](sqlite3_file* f, sqlite3_int64 size) {
            return real(f)->pMethods->xTruncate(real(f), size);
        },
        [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); },
        [](sqlite3_file* f, sqlite3_int64* size) {
            return real(f)->pMethods->xFileSize(real(f), size);
        },
        [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); },
        [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); },
        [](sqlite3_file* f, int* out) {
            return real(f)->pMethods->xCheckReservedLock(real(f), out);
        },
        [](sqlite3_file* f, int op, void* arg) {
            return real(f)->pMethods->xFileControl(real(f), op, arg);
        },
        [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
        [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };

    sqlite3_vfs m_vfs{};
};

// The journal keeps each order's amount beside its row. A journal made before there was an
// amount gets the column where it is opened for writing, keeps its rows and its version, and
// its old orders simply have no amount.
TEST_F(AllotmentTest, TheJournalKeepsTheOrdersAmountAndAnOlderJournalGainsTheColumn) {
    const std::filesystem::path journalFile = JournalFile(m_dir.path());
    std::filesystem::remove(journalFile);
    {
        sqlite::Connection old;
        ASSERT_TRUE(old.create(sqlite::Utf8Path(journalFile)));
        ASSERT_TRUE(
            old.exec("PRAGMA application_id=" + std::to_string(journal_sql::kApplicationId)));
        ASSERT_TRUE(old.exec("PRAGMA user_version=" + std::to_string(journal_sql::kVersion)));
        for (const std::string& statement : journal_sql::Schema()) {
            ASSERT_TRUE(old.exec(statement));
        }
        ASSERT_TRUE(old.exec("INSERT INTO orders(order_number, order_id, item_title, buyer, "
                             "quantity, state, created_at, updated_at) "
                             "VALUES(x'3031', x'', x'41', x'', 1, 'shipped', 1, 1)"));
    }
    addCards("A", 1, 3);
    JournalEntry entry = testing::JournalEntryFor("02", "A", 2);
    entry.order.amount = "37.5";
    ASSERT_EQ(TakeStockCards(m_dir.path(), "02", "A", 2, forOrder("02"), entry).result,
              AllotmentResult::Taken);

    DeliveryJournal journal(m_dir.path());
    const auto all = journal.AmountsAfter(0);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->amounts, (std::vector<std::pair<std::string, std::string>>{{"02", "37.5"}}));
    const auto row = journal.Find("02");
    ASSERT_TRUE(row && *row);
    EXPECT_EQ((*row)->amount, "37.5");
    const auto old = journal.Find("01");
    ASSERT_TRUE(old && *old);
    EXPECT_EQ((*old)->amount, "");
    // Asked again after the last row: nothing new.
    const auto again = journal.AmountsAfter(all->lastRow);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->amounts.empty());
    EXPECT_EQ(again->lastRow, all->lastRow);
    sqlite::Connection check;
    ASSERT_TRUE(check.open(sqlite::FileUri(sqlite::Utf8Path(journalFile), "mode=ro"), true));
    auto& version = check.prepare("PRAGMA user_version");
    ASSERT_TRUE(version.start().row());
    EXPECT_EQ(version.integer(0), journal_sql::kVersion);
}

// Every outcome of the allotment, one case each: what it answers, and that nothing changed
// unless the keys were taken (the three files byte for byte).
TEST_F(AllotmentTest, EachOutcomeSaysWhyAndOnlyTakenChangesAnything) {
    using R = AllotmentResult;
    const std::filesystem::path journal = JournalFile(m_dir.path());
    const auto files = [&] {
        return std::vector<std::string>{ReadBytes(file(TableId::Stock)),
                                        ReadBytes(file(TableId::Delivered)), ReadBytes(journal)};
    };
    addCards("A", 1, 2);
    const std::string longNick(300, 'n'); // 买家昵称 holds 255 bytes
    ASSERT_TRUE(m_tables.AppendDeliveredRecord({"A", "old", "b", "1", "X", "Y", "", "t"}));
    FullDisk disk;
    const std::string journalBytes = ReadBytes(journal);
    const struct {
        const char* what;
        std::function<void()> before;
        std::function<AllotmentOutcome()> allot;
        std::function<void()> after;
        R result;
    } cases[] = {
        {"short stock", [] {}, [&] { return take("A", 3, "1"); }, [] {}, R::ShortStock},
        {"already delivered", [] {}, [&] { return take("A", 1, "old"); }, [] {},
         R::AlreadyDelivered},
        {"tables unusable",
         [&] { std::filesystem::rename(file(TableId::Stock), m_dir.path() / "aside"); },
         [&] { return take("A", 1, "1"); },
         [&] { std::filesystem::rename(m_dir.path() / "aside", file(TableId::Stock)); },
         R::TablesUnusable},
        {"journal missing", [&] { std::filesystem::rename(journal, m_dir.path() / "j"); },
         [&] { return take("A", 1, "1"); },
         [&] { std::filesystem::rename(m_dir.path() / "j", journal); }, R::JournalUnusable},
        {"journal not ours", [&] { testing::WriteBytes(journal, ReadBytes(file(TableId::Stock))); },
         [&] { return take("A", 1, "1"); }, [&] { testing::WriteBytes(journal, journalBytes); },
         R::JournalUnusable},
        {"does not fit", [] {},
         [&] {
             return TakeStockCards(
                 m_dir.path(), "1", "A", 1,
                 [&](const StockCard& c) {
                     DeliveredRecord r = recordOf(c, "1");
                     r.buyerNick = longNick;
                     return r;
                 },
                 testing::JournalEntryFor("1", "A", 1));
         },
         [] {}, R::DoesNotFit},
        {"journal read-only", [&] { testing::MakeReadOnly(journal); },
         [&] { return take("A", 1, "1"); },
         [&] {
             std::filesystem::permissions(journal, std::filesystem::perms::owner_write,
                                          std::filesystem::perm_options::add);
         },
         R::WriteFailed},
        {"disk full", [&] { disk.fill(true); }, [&] { return take("A", 1, "1"); },
         [&] { disk.fill(false); }, R::WriteFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = files();
        c.before();
        const AllotmentOutcome outcome = c.allot();
        c.after();
        EXPECT_EQ(outcome.result, c.result) << Describe(outcome);
        EXPECT_TRUE(outcome.cards.empty());
        EXPECT_EQ(files(), before) << "nothing changed";
    }
    const auto outcomeOf = [&](const char* what) {
        for (const auto& c : cases) {
            if (std::string(c.what) == what) {
                c.before();
                auto outcome = c.allot();
                c.after();
                return outcome;
            }
        }
        return AllotmentOutcome{};
    };
    EXPECT_EQ(outcomeOf("short stock").inStock, 2);
    EXPECT_EQ(outcomeOf("does not fit").field, std::string(text::kFieldBuyerNick.gbk));
    const auto readOnly = outcomeOf("journal read-only");
    EXPECT_EQ(readOnly.failure, WriteFailure::ReadOnly);
    EXPECT_NE(readOnly.reason.find("readonly"), std::string::npos) << readOnly.reason;
    const auto full = outcomeOf("disk full");
    EXPECT_EQ(full.failure, WriteFailure::DiskFull) << Describe(full);
    EXPECT_NE(full.reason.find("full"), std::string::npos) << full.reason;

    // With room again, the same order takes its keys, its records and its journal row.
    const auto taken = take("A", 2, "1");
    ASSERT_TRUE(taken.taken()) << Describe(taken);
    EXPECT_EQ(taken.cards.size(), 2u);
    EXPECT_EQ(m_tables.ReadDeliveredRecordsOf("1").size(), 2u);
    const auto row = DeliveryJournal(m_dir.path()).Find("1");
    ASSERT_TRUE(row && *row);
    EXPECT_EQ((*row)->state, JournalState::Allotted);
}

} // namespace
} // namespace quorvel::data
