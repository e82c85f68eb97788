// The journal's promises on the real road: quorvel-market fails consignments of a chosen order
// (a 500, the login page, no answer) or drops the session, and the order still finishes with
// the keys it was given first.
#include "process/MarketProcess.h"

#include "data/DeliveryJournal.h"
#include "delivery/DeliveryCycle.h"
#include "delivery/DeliveryTestSupport.h"
#include "web/CookieStore.h"
#include "web/Endpoints.h"

#include <gtest/gtest.h>

#include <memory>

namespace quorvel::delivery {
namespace {

namespace fs = std::filesystem;
using O = OrderOutcome;

const std::string kMonthCard = "\xD4\xC2\xBF\xA8"; // 月卡

class JournalRoad : public ::testing::TestWithParam<const char*> {
  protected:
    // One market for the process: the host map is read once, before the first request.
    static void SetUpTestSuite() {
        if (s_market)
            return;
        s_dir = fs::temp_directory_path() / ("quorvel-journal-road-" + std::to_string(getpid()));
        fs::create_directories(s_dir);
        std::ofstream(s_dir / "state.txt", std::ios::binary) << "seller 掌柜小明\n";
        s_market = std::make_unique<testing::MarketProcess>(QUORVEL_MARKET_BINARY, s_dir,
                                                            s_dir / "state.txt");
        const auto& hosts = web::Hosts();
        setenv("QUORVEL_HOST_MAP",
               s_market->hostMap(hosts.logistics, hosts.member, hosts.login).c_str(), 1);
        web::Cookie cookie;
        cookie.name = "_quorvel_session";
        cookie.value = s_market->login(hosts.login, "demo", "demo");
        cookie.domain = ".taobao.com";
        web::CookieStore::Instance().Put(cookie);
    }

  public:
    static void StopMarket() {
        s_market.reset();
        std::error_code ignored;
        fs::remove_all(s_dir, ignored);
    }

  protected:
    PassReport pass() {
        DeliveryPorts ports = StandardDeliveryPorts(m_patterns, t.tables(), notifier, [](auto r) {
            r.timeoutSeconds = 10;
            return web::HttpFetch(r);
        });
        ports.retry = RetrySchedule{{0, 0, 0, 0}}; // every pass may try again
        return RunDeliveryPass(ports);
    }
    std::string newOrder(int quantity) {
        const std::string number = std::to_string(900000 + ++s_orders);
        s_market->adminPost("/admin/orders", number + "\t" + number + "7\t月卡\t9.90\t" +
                                                 std::to_string(quantity) + "\tbuyer-x\n");
        return number;
    }
    O outcomeOf(const PassReport& r, const std::string& number) {
        for (const auto& o : r.orders)
            if (o.order.orderNumber == number)
                return o.outcome;
        ADD_FAILURE() << number << " not in the report";
        return O::NotWaiting;
    }

    static inline fs::path s_dir;
    static inline std::unique_ptr<testing::MarketProcess> s_market;
    static inline int s_orders = 0;
    const CompiledPatterns m_patterns;
    testing::TempTables t;
    testing::RecordingNotifier notifier;
};

TEST_P(JournalRoad, FailingConsignmentFinishesWithTheSameKeysAndOneMessage) {
    t.watch(kMonthCard);
    for (const char* n : {"K1", "K2", "K3"})
        t.stock(kMonthCard, n, std::string("P") + n);
    const std::string number = newOrder(2);
    s_market->adminPost("/admin/faults", "consign " + number + " 2 " + GetParam() + "\n");

    PassReport r = pass();
    EXPECT_EQ(r.listRead, ListRead::Trusted);
    EXPECT_EQ(outcomeOf(r, number), O::ConsignmentFailed);
    EXPECT_EQ(outcomeOf(pass(), number), O::RetryFailed);
    EXPECT_EQ(outcomeOf(pass(), number), O::ConsignRetried);
    EXPECT_EQ(outcomeOf(pass(), number), O::Waiting); // gone once
    EXPECT_EQ(outcomeOf(pass(), number), O::Shipped);

    ASSERT_EQ(notifier.messages.size(), 1u); // the buyer got the keys once
    EXPECT_NE(notifier.messages[0].text.find("K1"), std::string::npos);
    EXPECT_NE(notifier.messages[0].text.find("K2"), std::string::npos);
    EXPECT_EQ(t.stockNumbers(kMonthCard), (std::vector<std::string>{"K3"})); // retries took none
    const auto row = data::DeliveryJournal(t.dir()).Find(number);
    ASSERT_TRUE(row && *row);
    EXPECT_EQ((*row)->state, data::JournalState::Shipped);
    EXPECT_EQ((*row)->attempts, 3);
}

INSTANTIATE_TEST_SUITE_P(Faults, JournalRoad, ::testing::Values("500", "login", "noanswer"));

TEST_F(JournalRoad, DroppedSessionConcludesNothingAndTheOrderFinishesAfterLogin) {
    t.watch(kMonthCard);
    t.stock(kMonthCard, "S1", "PS1");
    const std::string number = newOrder(1);
    s_market->adminPost("/admin/faults", "consign " + number + " 1 login\n");
    EXPECT_EQ(outcomeOf(pass(), number), O::ConsignmentFailed);

    s_market->adminPost("/admin/faults", "session drop\n");
    for (int i = 0; i < 3; ++i) {
        const PassReport r = pass();
        EXPECT_EQ(r.listRead, ListRead::LoginPage);
        EXPECT_EQ(outcomeOf(r, number), O::Waiting);
    }
    s_market->adminPost("/admin/faults", "session restore\n");
    EXPECT_EQ(outcomeOf(pass(), number), O::ConsignRetried);
    pass();
    EXPECT_EQ(outcomeOf(pass(), number), O::Shipped);
    EXPECT_EQ(notifier.messages.size(), 1u);
}

class StopMarketAtEnd : public ::testing::Environment {
  public:
    void TearDown() override { JournalRoad::StopMarket(); }
};
const auto* const kStopMarket = ::testing::AddGlobalTestEnvironment(new StopMarketAtEnd);

} // namespace
} // namespace quorvel::delivery
