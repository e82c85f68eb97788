// 20 orders of the journal wait for their message; the IM client is down (its program is
// missing, or it hangs). One pass with the real notifier and the standard chat bounds: the pass
// waits on the client once, then defers the rest, so its time is one chat bound, not twenty.
#include "data/ShippedTables.h"
#include "data/Tables.h"
#include "delivery/DeliveryCycle.h"
#include "im/BuyerNotifier.h"
#include "im/ImWindowSystem.h"
#include "platform/SystemPorts.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace quorvel;

class FixedPath : public data::ImClientPathStore {
  public:
    explicit FixedPath(std::string path) : m_path(std::move(path)) {}
    std::string ReadImClientPath() override { return m_path; }
    bool WriteImClientPath(std::string_view) override { return false; }

  private:
    std::string m_path;
};

// The real chat hand-over; the nickname without the network.
class DownNotifier : public im::NotifierPort {
  public:
    explicit DownNotifier(im::BuyerNotifier& real) : m_real(real) {}
    std::string FetchSellerNick() override { return "seller"; }
    bool SendChatMessage(std::string_view s, std::string_view b, std::string_view m) override {
        ++sends;
        return m_real.SendChatMessage(s, b, m);
    }
    int sends = 0;

  private:
    im::BuyerNotifier& m_real;
};

class Refusing : public im::NotifierPort {
  public:
    std::string FetchSellerNick() override { return "seller"; }
    bool SendChatMessage(std::string_view, std::string_view, std::string_view) override {
        return false;
    }
};

void ImDownPass(benchmark::State& state, const char* client) {
    const fs::path dir = fs::temp_directory_path() / ("quorvel-imdown-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    data::CreateShippedTables(dir);
    data::Tables tables(dir);
    tables.AddWatchedItem({"card", "", 0, true});
    std::vector<delivery::OrderEntry> page;
    for (int i = 0; i < 20; ++i) {
        tables.AddStockCard({"card", "K" + std::to_string(i), "P", 0, 0});
        delivery::OrderEntry o;
        o.orderNumber = "o" + std::to_string(i);
        o.itemTitle = "card";
        o.quantity = 1;
        o.buyerNick = "b" + std::to_string(i);
        o.orderId = "9";
        page.push_back(o);
    }
    const std::string hangs = (dir / "hangs").string();
    std::ofstream(hangs) << "#!/bin/sh\nsleep 600\n";
    fs::permissions(hangs, fs::perms::owner_all);
    std::int64_t seconds = delivery::ClockSeconds({2026, 1, 1, 0, 0, 0});
    Refusing refusing;
    delivery::DeliveryPorts ports;
    ports.readList = [&] { return delivery::ListReading{delivery::ListRead::Trusted, page}; };
    ports.tables = &tables;
    ports.confirmShipment = [](const delivery::OrderEntry&) {
        return delivery::ConsignVerdict{true, {}};
    };
    ports.clock = [&] { return delivery::ClockTime(seconds); };
    ports.retry = delivery::RetrySchedule{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
    // Allot all 20 with a refusing client: 20 unfinished orders, all due.
    ports.notifier = &refusing;
    for (int pass = 0; pass < 20; ++pass)
        (void)delivery::RunDeliveryPass(ports);

    setenv("QUORVEL_IM_SOCKET", (dir / "no-service.sock").c_str(), 1);
    auto system = platform::MakeSystemPorts();
    const auto windows = im::MakeImWindowSystem();
    FixedPath path(std::string(client) == "hangs" ? hangs : (dir / "missing-client").string());
    im::BuyerNotifier real(path, *system.launcher, *windows); // the standard bounds
    DownNotifier notifier(real);
    ports.notifier = &notifier;
    int deferred = 0;
    for (auto _ : state) {
        const delivery::PassReport report = delivery::RunDeliveryPass(ports);
        for (const auto& o : report.orders)
            deferred += o.outcome == delivery::OrderOutcome::Deferred ? 1 : 0;
    }
    state.counters["hand_overs_tried"] = notifier.sends;
    state.counters["orders_deferred"] = deferred;
    fs::remove_all(dir);
}

BENCHMARK_CAPTURE(ImDownPass, missing_client, "missing")
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ImDownPass, hanging_client, "hangs")
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
