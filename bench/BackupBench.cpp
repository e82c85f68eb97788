// A backup of a data directory with 200,000 keys in stock, 100,000 delivered records and a
// journal row for each delivered order: the time the delivery waits for it (the copy holds one
// read transaction over every file), and the size of the copy.
#include "data/Backup.h"
#include "data/DeliveryJournal.h"
#include "data/RecordTable.h"
#include "data/ShippedTables.h"
#include "data/Tables.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <string>

namespace {

using namespace quorvel::data;
namespace fs = std::filesystem;

constexpr int kStock = 200'000;
constexpr int kDelivered = 100'000;

std::string numbered(std::string prefix, int i) {
    prefix += std::to_string(i);
    return prefix;
}

const fs::path& fixture() {
    static const fs::path dir = [] {
        const auto d = fs::temp_directory_path() / "quorvel-bench-backup-fixture";
        fs::remove_all(d);
        fs::create_directories(d);
        CreateShippedTables(d);
        {
            auto stock = RecordTable::Open(TableFile(d, TableId::Stock));
            stock->Begin(true);
            for (int i = 0; i < kStock; ++i) {
                stock->Add(
                    {numbered("item-", i % 20), numbered("CARD-", i), numbered("PASS-", i * 7)});
            }
            stock->Commit();
        }
        {
            auto delivered = RecordTable::Open(TableFile(d, TableId::Delivered));
            delivered->Begin(true);
            for (int i = 0; i < kDelivered; ++i) {
                delivered->Add({"item-0", numbered("ORDER-", i), "buyer", "1", numbered("SOLD-", i),
                                numbered("PASS-", i), "", "2026-12-01 10:00:00"});
            }
            delivered->Commit();
        }
        // One journal row and one event per delivered order, written directly in one go.
        sqlite3* db = nullptr;
        const std::u8string name = JournalFile(d).u8string();
        sqlite3_open(std::string(name.begin(), name.end()).c_str(), &db);
        sqlite3_exec(db,
                     "BEGIN;"
                     "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < "
                     "99999) INSERT INTO orders(order_number, order_id, item_title, buyer, "
                     "quantity, state, attempts, consigned, created_at, updated_at) SELECT "
                     "'ORDER-' || i, 'ID-' || i, 'item-0', 'buyer', 1, 'shipped', 1, 1, i, i "
                     "FROM n;"
                     "INSERT INTO events(order_number, at, what) SELECT order_number, "
                     "created_at, 'allotted' FROM orders;"
                     "COMMIT;",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return d;
    }();
    return dir;
}

void backUp(benchmark::State& state) {
    const fs::path& dir = fixture();
    const fs::path root = fs::temp_directory_path() / "quorvel-bench-backup-copies";
    std::time_t at = 1796040000;
    BackupResult last;
    for (auto _ : state) {
        last = TakeBackup(dir, root, at, 2);
        at += 86400;
        if (!last.ok()) {
            state.SkipWithError(last.reason.c_str());
            break;
        }
    }
    state.counters["files"] = static_cast<double>(last.files);
    state.counters["MB"] = static_cast<double>(last.bytes) / 1e6;
    fs::remove_all(root);
}
BENCHMARK(backUp)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
