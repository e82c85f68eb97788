// Backups and restores against the key promises: a backup taken while another program allots
// keys is a data directory whose records and journal agree; a restore after deliveries since the
// backup keeps every record and never offers a delivered key again; a running Quorvel's folder
// is refused; the data files are the owner's alone.
#include "ReliabilitySupport.h"

#include "data/Allotment.h"
#include "data/Backup.h"
#include "data/CsvExport.h"
#include "data/DeliveryJournal.h"
#include "data/OwnSettings.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <thread>

namespace quorvel::testing {
namespace {

const std::string kItem = "\xD4\xC2\xBF\xA8"; // 月卡
constexpr std::time_t kNoon = 1796040000;     // a fixed day, so folder names are known

std::string cardNumber(int i) {
    return "K" + std::to_string(i);
}

// Keys, orders and their allotment, with the ledger the invariant check needs.
class Shop {
  public:
    explicit Shop(const fs::path& dir) : m_dir(dir), m_tables(dir) {}
    crashtest::Ledger ledger;

    void stock(int first, int last) {
        std::vector<data::StockCard> cards;
        for (int i = first; i <= last; ++i) {
            cards.push_back({kItem, cardNumber(i), "pw" + std::to_string(i), 0, 0});
            ledger.cards[cardNumber(i)] = {kItem, cardNumber(i), "pw" + std::to_string(i)};
        }
        ASSERT_TRUE(m_tables.AddStockCards(cards));
    }
    crashtest::KnownOrder order(int n, int quantity) {
        const std::string number = "T" + std::to_string(n);
        crashtest::KnownOrder o{number,   "id" + number, kItem, "buyer" + std::to_string(n % 4),
                                quantity, true};
        ledger.orders[number] = o;
        return o;
    }
    // The allotment as a pass makes it, journal row included; the keys taken, or none.
    std::vector<std::string> allot(const crashtest::KnownOrder& o) {
        data::JournalOrder row;
        row.orderNumber = o.number;
        row.orderId = o.id;
        row.itemTitle = o.item;
        row.buyerNick = o.buyer;
        row.quantity = o.quantity;
        row.attempts = 1;
        const data::JournalEntry entry{row, {1, data::JournalEventKind::Allotted, ""}};
        const auto taken = data::TakeStockCards(
            m_dir, o.number, o.item, o.quantity,
            [&](const data::StockCard& c) {
                return data::DeliveredRecord{
                    o.item,       o.number,       o.buyer, std::to_string(o.quantity),
                    c.cardNumber, c.cardPassword, "",      "2026-12-13 02:00:00"};
            },
            entry);
        std::vector<std::string> numbers;
        for (const auto& c : taken.cards)
            numbers.push_back(c.cardNumber);
        return numbers;
    }
    data::Tables& tables() { return m_tables; }

  private:
    fs::path m_dir;
    data::Tables m_tables;
};

std::string violations(const crashtest::CheckResult& result) {
    std::string all;
    for (const auto& v : result.violations)
        all += v + "\n";
    return all;
}

TEST(Backup, TakenWhileAnotherProgramAllotsIsConsistent) {
    DataDir dir;
    Shop shop(dir.path());
    shop.stock(1, 200);
    std::vector<crashtest::KnownOrder> orders;
    for (int n = 1; n <= 60; ++n)
        orders.push_back(shop.order(n, 1 + n % 2));
    // Another program: its own process, so only SQLite's locks stand between it and the copy.
    const pid_t child = ::fork();
    if (child == 0) {
        Shop other(dir.path());
        // A pass hands a message over between two allotments; back to back with no gap, it
        // would starve every other reader of the files (as it would starve the window).
        for (const auto& o : orders) {
            other.allot(o);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        ::_exit(0);
    }
    const fs::path root = dir.path() / "copies";
    int taken = 0;
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto result = data::TakeBackup(dir.path(), root, kNoon + i * 60, 0);
        ASSERT_TRUE(result.ok()) << "backup " << i << ": " << result.reason;
        ++taken;
        const auto check = crashtest::CheckInvariants(result.folder, shop.ledger, {}, {});
        EXPECT_TRUE(check.violations.empty()) << result.folder << "\n" << violations(check);
        EXPECT_EQ(result.files, 5u);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(taken, 10);
    // The last one after the other program ended: every order is in it.
    const auto last = data::TakeBackup(dir.path(), root, kNoon + 3600, 0);
    ASSERT_TRUE(last.ok());
    const auto check = crashtest::CheckInvariants(last.folder, shop.ledger, {}, {});
    EXPECT_TRUE(check.violations.empty()) << violations(check);
    EXPECT_EQ(check.ordersWithRecords, orders.size());
}

TEST(Backup, KeepsTheNewestAndOnlyTouchesItsOwnFolders) {
    DataDir dir;
    const fs::path root = data::DefaultBackupRoot(dir.path());
    fs::create_directories(root / "seller's own folder");
    for (int day = 0; day < 9; ++day)
        ASSERT_TRUE(data::TakeBackup(dir.path(), root, kNoon + day * 86400, 7).ok());
    int ours = 0;
    for (const auto& entry : fs::directory_iterator(root))
        ours += entry.path().filename() != "seller's own folder";
    EXPECT_EQ(ours, 7);
    EXPECT_TRUE(fs::exists(root / "seller's own folder"));
    const auto latest = data::LatestBackup(root);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->at, kNoon + 8 * 86400);
    // Two in one minute: both kept under their own names.
    const auto again = data::TakeBackup(dir.path(), root, kNoon + 8 * 86400, 7);
    ASSERT_TRUE(again.ok());
    EXPECT_NE(again.folder, latest->folder);
    EXPECT_EQ(data::LatestBackup(root)->folder, again.folder);
}

TEST(Backup, ASettingChoosesTheFolderAndTheCount) {
    DataDir dir;
    EXPECT_EQ(data::BackupRootOf(dir.path()), data::DefaultBackupRoot(dir.path()));
    EXPECT_EQ(data::BackupKeepOf(dir.path()), 7);
    data::OwnSettings settings(dir.path());
    ASSERT_TRUE(settings.Write(data::kBackupDirKey, "/mnt/other-disk/shop").ok());
    ASSERT_TRUE(settings.Write(data::kBackupKeepKey, "30").ok());
    EXPECT_EQ(data::BackupRootOf(dir.path()), fs::path("/mnt/other-disk/shop"));
    EXPECT_EQ(data::BackupKeepOf(dir.path()), 30);
    ASSERT_TRUE(settings.Write(data::kBackupKeepKey, "none").ok());
    EXPECT_EQ(data::BackupKeepOf(dir.path()), 7);
}

TEST(Backup, APlaceThatTakesNoFolderIsAFailureThatSaysWhy) {
    DataDir dir;
    const fs::path root = dir.path() / "a file, not a folder";
    std::ofstream(root) << "x";
    const auto result = data::TakeBackup(dir.path(), root, kNoon, 7);
    EXPECT_EQ(result.problem, data::BackupResult::Problem::CannotCreate);
    EXPECT_NE(result.reason.find("cannot create"), std::string::npos) << result.reason;
    EXPECT_TRUE(result.folder.empty());
}

TEST(Backup, TheDailyScheduleTakesOneADayAndRetriesAFailureHourly) {
    DataDir dir;
    data::BackupSchedule schedule(dir.path());
    const auto first = schedule.RunIfDue(kNoon);
    ASSERT_TRUE(first && first->ok());
    EXPECT_EQ(first->folder.parent_path(), data::DefaultBackupRoot(dir.path()));
    EXPECT_FALSE(schedule.RunIfDue(kNoon + 23 * 3600));
    const auto next = schedule.RunIfDue(kNoon + 24 * 3600);
    ASSERT_TRUE(next && next->ok());

    // The chosen place cannot take a folder: a failure, tried again an hour later, not before.
    const fs::path blocked = dir.path() / "blocked";
    std::ofstream(blocked) << "x";
    ASSERT_TRUE(data::OwnSettings(dir.path()).Write(data::kBackupDirKey, blocked.string()).ok());
    const std::time_t later = kNoon + 48 * 3600;
    const auto failed = schedule.RunIfDue(later);
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->ok());
    EXPECT_FALSE(schedule.RunIfDue(later + 1800));
    fs::remove(blocked);
    const auto retried = schedule.RunIfDue(later + 3600);
    ASSERT_TRUE(retried);
    EXPECT_TRUE(retried->ok()) << retried->reason;
    EXPECT_EQ(retried->folder.parent_path(), blocked);
}

TEST(Restore, KeepsWhatWasDeliveredSinceAndNeverOffersItsKeysAgain) {
    DataDir dir;
    Shop shop(dir.path());
    shop.stock(1, 8);
    ASSERT_EQ(shop.allot(shop.order(1, 2)).size(), 2u); // K1 K2, in the backup
    const auto backup = data::TakeBackup(dir.path(), dir.path() / "copies", kNoon, 7);
    ASSERT_TRUE(backup.ok());
    const auto since = shop.allot(shop.order(2, 3)); // K3 K4 K5, after it
    ASSERT_EQ(since.size(), 3u);
    data::DeliveryJournal journal(dir.path());
    const auto row = *journal.Find("T2");
    ASSERT_TRUE(row);
    data::JournalOrder messaged = *row;
    messaged.state = data::JournalState::Messaged;
    messaged.updatedAt = 2;
    ASSERT_TRUE(journal.Update(*row, messaged, {{2, data::JournalEventKind::HandedOver, ""}}));

    const auto restored =
        data::RestoreBackup(backup.folder, dir.path(), dir.path() / "before-restore", kNoon + 60);
    ASSERT_TRUE(restored.ok()) << restored.reason;
    EXPECT_EQ(restored.recordsKept, 3u);
    EXPECT_EQ(restored.journalRowsKept, 1u);
    EXPECT_EQ(restored.keysRemoved, 3u);
    ASSERT_FALSE(restored.safetyBackup.empty());
    EXPECT_TRUE(fs::exists(data::TableFile(restored.safetyBackup, data::TableId::Stock)));

    // Every promise holds on the restored folder, and the journal kept its newer step.
    const auto check = crashtest::CheckInvariants(dir.path(), shop.ledger, {}, {});
    EXPECT_TRUE(check.violations.empty()) << violations(check);
    EXPECT_EQ(check.ordersWithRecords, 2u);
    EXPECT_EQ((*journal.Find("T2"))->state, data::JournalState::Messaged);
    // The next orders get only keys never delivered.
    const auto next = shop.allot(shop.order(3, 3));
    EXPECT_EQ(next, (std::vector<std::string>{"K6", "K7", "K8"}));
    EXPECT_TRUE(shop.allot(shop.order(4, 1)).empty());
    const auto after = crashtest::CheckInvariants(dir.path(), shop.ledger, {}, {});
    EXPECT_TRUE(after.violations.empty()) << violations(after);
}

TEST(Restore, MovesAShopIntoAnEmptyFolder) {
    DataDir dir;
    Shop shop(dir.path());
    shop.stock(1, 4);
    ASSERT_EQ(shop.allot(shop.order(1, 1)).size(), 1u);
    const auto backup = data::TakeBackup(dir.path(), dir.path() / "copies", kNoon, 7);
    ASSERT_TRUE(backup.ok());
    const fs::path newMachine = dir.path() / "new machine";
    const auto restored = data::RestoreBackup(backup.folder, newMachine, newMachine / "b", kNoon);
    ASSERT_TRUE(restored.ok()) << restored.reason;
    EXPECT_TRUE(restored.safetyBackup.empty());
    const auto check = crashtest::CheckInvariants(newMachine, shop.ledger, {}, {});
    EXPECT_TRUE(check.violations.empty()) << violations(check);
    EXPECT_TRUE(data::DeliveryJournal(newMachine).Check().ok());
}

TEST(Restore, RefusesAFolderARunningQuorvelHoldsAndAFolderThatIsNoBackup) {
    DataDir dir;
    Shop shop(dir.path());
    shop.stock(1, 4);
    const auto backup = data::TakeBackup(dir.path(), dir.path() / "copies", kNoon, 7);
    ASSERT_TRUE(backup.ok());
    shop.stock(5, 6);
    // The claim as the program holds it: an exclusive lock on its claim file.
    const int fd = ::open(data::ProgramClaimFile(dir.path()).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const pid_t child = ::fork(); // the lock is another process's for the check
    if (child == 0) {
        const bool held = data::ProgramHoldsDirectory(dir.path());
        const auto r = data::RestoreBackup(backup.folder, dir.path(), dir.path() / "b", kNoon);
        ::_exit(held && r.problem == data::RestoreResult::Problem::ProgramRunning ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
    ::close(fd);
    EXPECT_FALSE(data::ProgramHoldsDirectory(dir.path())); // a file left behind holds nothing
    EXPECT_EQ(shop.tables().CountStockCards(kItem), 6);

    const auto notABackup =
        data::RestoreBackup(dir.path() / "copies", dir.path(), dir.path() / "b", kNoon);
    EXPECT_EQ(notABackup.problem, data::RestoreResult::Problem::NotABackup);
    EXPECT_EQ(shop.tables().CountStockCards(kItem), 6);
}

fs::perms permsOf(const fs::path& file) {
    return fs::status(file).permissions() & fs::perms::all;
}

TEST(OwnerOnly, NewFilesBackupsAndExportsAreTheOwnersAlone) {
    DataDir dir;
    Shop shop(dir.path());
    shop.stock(1, 2);
    constexpr auto rw = fs::perms::owner_read | fs::perms::owner_write;
    for (const auto& file : data::DataFiles(dir.path())) {
        if (fs::exists(file)) {
            EXPECT_EQ(permsOf(file), rw) << file;
        }
    }
    const auto backup = data::TakeBackup(dir.path(), dir.path() / "copies", kNoon, 7);
    ASSERT_TRUE(backup.ok());
    EXPECT_EQ(permsOf(backup.folder), fs::perms::owner_all);
    for (const auto& entry : fs::directory_iterator(backup.folder))
        EXPECT_EQ(permsOf(entry.path()), rw) << entry.path();
    const auto csv = data::TableCsv(dir.file(data::TableId::Stock), nullptr, nullptr);
    ASSERT_TRUE(csv);
    ASSERT_TRUE(data::WriteCsvFile(dir.path() / "out.csv", *csv));
    EXPECT_EQ(permsOf(dir.path() / "out.csv"), rw);
}

TEST(OwnerOnly, OpenFilesAreFoundAndTightenedKeepingTheOwnersBits) {
    DataDir dir;
    const fs::path stock = dir.file(data::TableId::Stock);
    const fs::path settings = dir.file(data::TableId::Settings);
    fs::permissions(stock, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read);
    // Write-protected by the seller: stays so, only the others' read goes.
    fs::permissions(settings,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto open = data::DataFilesOpenToOthers(dir.path());
    EXPECT_EQ(open, (std::vector<fs::path>{stock, settings}));
    EXPECT_EQ(data::TightenDataFiles(dir.path()), open);
    EXPECT_EQ(permsOf(stock), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(permsOf(settings), fs::perms::owner_read);
    EXPECT_TRUE(data::DataFilesOpenToOthers(dir.path()).empty());
}

} // namespace
} // namespace quorvel::testing
