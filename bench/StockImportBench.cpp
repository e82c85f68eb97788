// Importing a supplier's file of 20,000 cards into a stock of 200,000 keys with 100,000 delivered
// records: reading the file and storing it in one transaction, with the duplicate check against
// the whole stock, the delivered records and the file itself, and with the check switched off.
// Each run starts from a copy of the same tables, so every run stores into 200,000 keys.
#include "data/CardFile.h"
#include "data/RecordTable.h"
#include "data/ShippedTables.h"
#include "data/Tables.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

using namespace quorvel::data;
namespace fs = std::filesystem;

constexpr int kStock = 200'000;
constexpr int kDelivered = 100'000;
constexpr int kFileLines = 20'000;

std::string numbered(std::string prefix, int i) {
    prefix += std::to_string(i);
    return prefix;
}

// The tables as built once: 200,000 cards over 20 items and 100,000 delivered records.
const fs::path& fixture() {
    static const fs::path dir = [] {
        const auto d = fs::temp_directory_path() / "quorvel-bench-import-fixture";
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
        auto delivered = RecordTable::Open(TableFile(d, TableId::Delivered));
        delivered->Begin(true);
        for (int i = 0; i < kDelivered; ++i) {
            delivered->Add({"item-0", numbered("ORDER-", i), "buyer", "1", numbered("SOLD-", i),
                            numbered("PASS-", i), "",
                            "2026\xC4\xEA"
                            "1\xD4\xC2"
                            "1\xC8\xD5"});
        }
        delivered->Commit();
        return d;
    }();
    return dir;
}

// 20,000 lines, one in a hundred a key already stocked or sold.
const std::string& fileBytes() {
    static const std::string bytes = [] {
        std::string text;
        for (int i = 0; i < kFileLines; ++i) {
            if (i % 100 == 1) {
                text += numbered("CARD-", i * 3) + "," + numbered("PASS-", i * 21) + "\r\n";
            } else if (i % 100 == 2) {
                text += numbered("SOLD-", i) + "," + numbered("PASS-", i) + "\r\n";
            } else {
                text += numbered("NEW-", i) + "," + numbered("SECRET-", i) + "\r\n";
            }
        }
        return text;
    }();
    return bytes;
}

void importFile(benchmark::State& state, DuplicatePolicy policy) {
    const fs::path& source = fixture();
    const auto work = fs::temp_directory_path() / "quorvel-bench-import-run";
    std::size_t stored = 0;
    std::size_t duplicates = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(work);
        fs::copy(source, work);
        Tables tables(work);
        state.ResumeTiming();
        const CardFile file = ParseCardFile(fileBytes(), {});
        const StockImport result = tables.ImportStockCards(CardsOf(file, "item-new"), policy);
        stored = result.stored;
        duplicates = result.duplicates.size();
        if (result.outcome != StockWrite::Done) {
            state.SkipWithError("import failed");
        }
    }
    fs::remove_all(work);
    state.counters["stored"] = static_cast<double>(stored);
    state.counters["duplicates"] = static_cast<double>(duplicates);
}

void BM_ImportWithDuplicateCheck(benchmark::State& state) {
    importFile(state, DuplicatePolicy::Skip);
}
void BM_ImportWithoutCheck(benchmark::State& state) {
    importFile(state, DuplicatePolicy::Store);
}
// The preview of the window: the check alone, nothing stored.
void BM_DuplicateCheckOnly(benchmark::State& state) {
    importFile(state, DuplicatePolicy::CheckOnly);
}

// The reader alone: 20,000 lines into cards, nothing stored.
void BM_ReadFileOnly(benchmark::State& state) {
    std::size_t cards = 0;
    for (auto _ : state) {
        const CardFile file = ParseCardFile(fileBytes(), {});
        cards = file.cards.size();
        benchmark::DoNotOptimize(cards);
    }
    state.counters["cards"] = static_cast<double>(cards);
}

BENCHMARK(BM_ReadFileOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportWithDuplicateCheck)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportWithoutCheck)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DuplicateCheckOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
