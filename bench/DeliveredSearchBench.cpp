// 已发卡密 at 100,000 records: the refresh after a pass (the appended records, the figures
// counted again, the watch list and chooser) and a search, each on the UI thread, through the
// real widgets and table files. Run with QT_QPA_PLATFORM=offscreen.
#include "catalogue/Catalogue.h"
#include "catalogue/SalesBook.h"
#include "data/Allotment.h"
#include "data/ShippedTables.h"
#include "data/Tables.h"
#include "platform/Ports.h"
#include "text/Gbk.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace quorvel;

constexpr int kRecords = 100000;
constexpr int kItems = 10;

class SilentDialogs : public platform::Dialogs {
  public:
    void ShowMessage(std::string_view, std::string_view, platform::DialogIcon) override {}
    bool AskOkCancel(std::string_view, std::string_view) override { return false; }
    std::optional<std::string> AskText(std::string_view, std::string_view) override {
        return std::nullopt;
    }
};

std::string item(int i) {
    return "\xD4\xC2\xBF\xA8 " + std::to_string(i); // 月卡 i
}

// 100,000 delivered keys over ten items and sixty days, one or two keys an order.
void fill(data::Tables& tables) {
    int serial = 0;
    for (int i = 0; i < kItems; ++i) {
        std::vector<data::StockCard> cards;
        for (int k = 0; k < kRecords / kItems; ++k) {
            cards.push_back({item(i), "CARD-" + std::to_string(i) + "-" + std::to_string(k),
                             "PW" + std::to_string(k)});
        }
        tables.AddStockCards(cards);
        tables.AddWatchedItem({item(i), "", 0, true});
        data::JournalEntry entry;
        entry.order.orderNumber = "bulk" + std::to_string(i);
        entry.order.itemTitle = item(i);
        entry.order.quantity = kRecords / kItems;
        const auto taken = data::TakeStockCards(
            tables.Directory(), entry.order.orderNumber, item(i), kRecords / kItems,
            [&serial](const data::StockCard& card) {
                const int n = serial++;
                const int order = n / 2;
                return data::DeliveredRecord{card.itemName,
                                             "31987654" + std::to_string(10000000 + order),
                                             "buyer" + std::to_string(order % 7919),
                                             "2",
                                             card.cardNumber,
                                             card.cardPassword,
                                             "",
                                             text::DeliveryTimeText(2026, 1 + (n / 1700) / 28,
                                                                    1 + (n / 1700) % 28, n % 24,
                                                                    n % 60, n % 60)};
            },
            entry);
        if (!taken.taken()) {
            throw std::runtime_error("could not fill 已发卡密");
        }
    }
}

struct Bench {
    Bench()
        : dir(std::filesystem::temp_directory_path() /
              ("quorvel-search-bench-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::string whyNot;
        if (!data::CreateShippedTables(dir, &whyNot)) {
            throw std::runtime_error(whyNot);
        }
        tables = std::make_unique<data::Tables>(dir);
        fill(*tables);
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        auto* layout = new QVBoxLayout(window.get());
        auto add = [&](auto* widget) {
            layout->addWidget(widget);
            return widget;
        };
        w.watchList = add(new QTreeView);
        w.nameEntry = add(new QLineEdit);
        w.addButton = add(new QPushButton);
        w.renameButton = add(new QPushButton);
        w.deleteButton = add(new QPushButton);
        w.noteEdit = add(new QLineEdit);
        w.limitEdit = add(new QLineEdit);
        w.needsCardsCheck = add(new QCheckBox);
        w.itemChooser = add(new QComboBox);
        w.cardEntry = add(new QPlainTextEdit);
        w.addStockButton = add(new QPushButton);
        w.stockList = add(new QTreeView);
        w.deleteStockButton = add(new QPushButton);
        w.deliveredGrid = add(new QTableView);
        w.stockCount = add(new QLabel);
        w.deliveredSearch = add(new QLineEdit);
        w.deliveredSearchCount = add(new QLabel);
        catalogue = new catalogue::Catalogue(w, *tables, dialogs, window.get());
        catalogue->SetUpDeliveredGrid();
        window->show();
        QApplication::processEvents();
        const auto started = std::chrono::steady_clock::now();
        catalogue->RefreshLists(); // the load after login: every record once
        QApplication::processEvents();
        firstLoadMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
    }
    ~Bench() {
        window.reset();
        tables.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    std::filesystem::path dir;
    SilentDialogs dialogs;
    std::unique_ptr<data::Tables> tables;
    std::unique_ptr<QWidget> window;
    catalogue::CatalogueWidgets w;
    catalogue::Catalogue* catalogue = nullptr;
    double firstLoadMs = 0;
};

Bench& shared() {
    static Bench bench;
    return bench;
}

// A pass delivered one order of two keys; RefreshLists brings the window up to date: the watch
// list, the chooser with its counts, the two new rows, the figures and the days of stock left.
void BM_RefreshAfterPass(benchmark::State& state) {
    Bench& bench = shared();
    int order = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int k = 0; k < 2; ++k) {
            bench.tables->AppendDeliveredRecord(
                {item(order % kItems), "NEW" + std::to_string(order), "newbuyer", "2",
                 "NEWCARD" + std::to_string(order) + "-" + std::to_string(k), "p", "",
                 text::DeliveryTimeText(2026, 3, 10, 12, 0, 0)});
        }
        ++order;
        state.ResumeTiming();
        bench.catalogue->RefreshLists();
        QApplication::processEvents();
    }
    state.counters["rows"] = static_cast<double>(bench.w.deliveredGrid->model()->rowCount());
    state.counters["first load ms"] = bench.firstLoadMs;
}
BENCHMARK(BM_RefreshAfterPass)->Unit(benchmark::kMillisecond)->Iterations(20);

// The seller types a whole order number (one order found), then clears the box.
void BM_SearchOrderNumber(benchmark::State& state) {
    Bench& bench = shared();
    int round = 0;
    for (auto _ : state) {
        const QString order = QStringLiteral("31987654%1").arg(10000000 + (round++ * 977) % 49000);
        bench.w.deliveredSearch->setText(order);
        QApplication::processEvents();
        benchmark::DoNotOptimize(bench.w.deliveredGrid->model()->rowCount());
        state.PauseTiming();
        bench.w.deliveredSearch->clear();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["found"] = 0;
    bench.w.deliveredSearch->setText(QStringLiteral("3198765410012345"));
    state.counters["found"] = static_cast<double>(bench.w.deliveredGrid->model()->rowCount());
    bench.w.deliveredSearch->clear();
}
BENCHMARK(BM_SearchOrderNumber)->Unit(benchmark::kMillisecond)->Iterations(20);

// A buyer's name that matches many records (every order of buyer1..., about 1,400 rows).
void BM_SearchBuyerMany(benchmark::State& state) {
    Bench& bench = shared();
    for (auto _ : state) {
        bench.w.deliveredSearch->setText(QStringLiteral("buyer1"));
        QApplication::processEvents();
        state.PauseTiming();
        state.counters["found"] = static_cast<double>(bench.w.deliveredGrid->model()->rowCount());
        bench.w.deliveredSearch->clear();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SearchBuyerMany)->Unit(benchmark::kMillisecond)->Iterations(20);

// Clearing the search: every record shown again.
void BM_SearchCleared(benchmark::State& state) {
    Bench& bench = shared();
    for (auto _ : state) {
        state.PauseTiming();
        bench.w.deliveredSearch->setText(QStringLiteral("newbuyer"));
        QApplication::processEvents();
        state.ResumeTiming();
        bench.w.deliveredSearch->clear();
        QApplication::processEvents();
    }
    state.counters["rows"] = static_cast<double>(bench.w.deliveredGrid->model()->rowCount());
}
BENCHMARK(BM_SearchCleared)->Unit(benchmark::kMillisecond)->Iterations(20);

// The figures alone: CountSales over every record (part of the refresh above).
void BM_CountSales(benchmark::State& state) {
    Bench& bench = shared();
    for (auto _ : state) {
        bench.catalogue->Sales().Recount();
    }
}
BENCHMARK(BM_CountSales)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
