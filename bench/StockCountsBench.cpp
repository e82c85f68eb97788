// The refresh of the stock counts with 100 watched items and 200,000 keys: the one grouped
// query the window and the alerts use, the per-item queries it replaces, and all the work the
// alerts add to a pass (counts, item names, settings, the rules).
#include "data/SettingsStore.h"
#include "data/ShippedTables.h"
#include "data/Tables.h"
#include "delivery/PassAlerts.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace quorvel;
namespace fs = std::filesystem;

constexpr int kItems = 100;
constexpr int kKeys = 200'000;

std::string item(int i) {
    std::string name = "item-";
    name += std::to_string(i);
    return name;
}

const fs::path& stockDir() {
    static const fs::path dir = [] {
        const auto d = fs::temp_directory_path() / "quorvel-bench-stock-counts";
        fs::remove_all(d);
        fs::create_directories(d);
        data::CreateShippedTables(d);
        data::Tables tables(d);
        for (int i = 0; i < kItems; ++i) {
            tables.AddWatchedItem({item(i), "", 0, true});
        }
        std::vector<data::StockCard> cards;
        cards.reserve(kKeys);
        for (int k = 0; k < kKeys; ++k) {
            std::string number = "K";
            number += std::to_string(k);
            cards.push_back({item(k % kItems), number, "P", 0, 0});
        }
        tables.AddStockCards(cards);
        return d;
    }();
    return dir;
}

void BM_StockCounts_OneGroupedQuery(benchmark::State& state) {
    data::Tables tables(stockDir());
    for (auto _ : state) {
        auto counts = tables.CountStockByItem();
        benchmark::DoNotOptimize(counts);
    }
    state.counters["items"] = static_cast<double>(tables.CountStockByItem()->size());
}
BENCHMARK(BM_StockCounts_OneGroupedQuery)->Unit(benchmark::kMillisecond);

void BM_StockCounts_OneQueryPerItem(benchmark::State& state) {
    data::Tables tables(stockDir());
    const std::vector<std::string> names = tables.ReadItemNames();
    for (auto _ : state) {
        for (const std::string& name : names) {
            benchmark::DoNotOptimize(tables.CountStockCards(name));
        }
    }
}
BENCHMARK(BM_StockCounts_OneQueryPerItem)->Unit(benchmark::kMillisecond);

void BM_AlertsAfterPass(benchmark::State& state) {
    data::Tables tables(stockDir());
    data::SettingsStore settings(tables);
    delivery::PassAlerts::Ports ports;
    ports.tables = &tables;
    ports.settings = &settings;
    delivery::PassAlerts alerts(ports, [] { return std::int64_t{0}; });
    const delivery::PassReport report;
    for (auto _ : state) {
        alerts.AfterPass(report);
    }
}
BENCHMARK(BM_AlertsAfterPass)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
