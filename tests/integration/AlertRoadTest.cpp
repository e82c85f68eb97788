// Each alert condition as a seller meets it: quorvel-market scripted to expire the session or
// change its list page, real tables, real passes, the real alert path with its webhook posting
// to a loopback robot. The robot's bodies are printed (QUORVEL_PRINT_WEBHOOK=1) for the demo.
#include "process/MarketProcess.h"

#include "data/SettingsStore.h"
#include "delivery/DeliveryCycle.h"
#include "delivery/DeliveryTestSupport.h"
#include "delivery/PassAlerts.h"
#include "text/Texts.h"
#include "web/CookieStore.h"
#include "web/Endpoints.h"
#include "web/LoopbackServer.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace quorvel::delivery {
namespace {

namespace t = quorvel::text;
using testing::LoopbackConnection;
using testing::LoopbackServer;

std::string convert(const char* to, const char* from, std::string_view in) {
    iconv_t cd = iconv_open(to, from);
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    char* dst = out.data();
    std::size_t srcLeft = in.size();
    std::size_t dstLeft = out.size();
    iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}
std::string gbk(std::string_view utf8) {
    return convert("GBK", "UTF-8", utf8);
}

class AlertRoad : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_dir = std::filesystem::temp_directory_path() /
                ("quorvel-alert-road-" + std::to_string(getpid()));
        std::filesystem::create_directories(s_dir);
        {
            std::ofstream state(s_dir / "state.txt", std::ios::binary);
            state << "seller 掌柜小明\n";
        }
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
    static void TearDownTestSuite() {
        s_market.reset();
        std::error_code ignored;
        std::filesystem::remove_all(s_dir, ignored);
    }

    AlertRoad() {
        WebhookSender::Options options;
        options.toUtf8 = [](std::string_view g) { return convert("UTF-8", "GBK", g); };
        options.sellerNick = [this] { return nick.LastNick(); };
        options.onOutcome = [this](const WebhookOutcome& o) {
            std::lock_guard lock(m_mutex);
            m_outcomes.push_back(o);
            m_arrived.notify_all();
        };
        m_sender = std::make_unique<WebhookSender>(std::move(options));
        data::SettingsStore(t.tables()).WriteAlertSettings({5, m_robot.url("/robot/send?key=k")});
        PassAlerts::Ports ports;
        ports.tables = &t.tables();
        ports.settings = &m_settings;
        ports.webhook = m_sender.get();
        ports.showPass = [this](const PassView& v) { view = v; };
        ports.raise = [this](const Alert& a) { raised.push_back(a); };
        m_alerts = std::make_unique<PassAlerts>(std::move(ports), [] { return std::int64_t{0}; });
    }
    ~AlertRoad() override { s_market->adminPost("/admin/login-page-after", "-1"); }

    PassReport pass() {
        raised.clear();
        const PassReport report =
            RunDeliveryPass(StandardDeliveryPorts(m_patterns, t.tables(), nick, DefaultFetch()));
        m_alerts->AfterPass(report);
        return report;
    }
    // The condition and kind of each alert the last pass raised.
    std::vector<std::pair<AlertCondition, AlertKind>> last() const {
        std::vector<std::pair<AlertCondition, AlertKind>> out;
        for (const Alert& a : raised)
            out.emplace_back(a.condition, a.kind);
        return out;
    }
    // The robot's bodies once `count` alerts have been delivered, as UTF-8.
    std::vector<std::string> robotBodies(std::size_t count) {
        std::unique_lock lock(m_mutex);
        m_arrived.wait_for(lock, std::chrono::seconds(30),
                           [&] { return m_outcomes.size() >= count; });
        std::vector<std::string> bodies;
        for (const std::string& r : m_robot.requests()) {
            bodies.push_back(r.substr(r.find("\r\n\r\n") + 4));
            if (std::getenv("QUORVEL_PRINT_WEBHOOK"))
                std::cout << "webhook body: " << bodies.back() << "\n";
        }
        return bodies;
    }

    static std::filesystem::path s_dir;
    static std::unique_ptr<testing::MarketProcess> s_market;
    const CompiledPatterns m_patterns;
    testing::TempTables t;
    testing::RecordingNotifier notifier;
    NickMemo nick{notifier};
    PassView view;
    std::vector<Alert> raised;

  private:
    LoopbackServer m_robot{[](LoopbackConnection& c) {
        c.send(LoopbackServer::Response("HTTP/1.1 200 OK", "", R"({"errcode":0,"errmsg":"ok"})"));
    }};
    data::SettingsStore m_settings{t.tables()};
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<WebhookOutcome> m_outcomes;
    std::unique_ptr<WebhookSender> m_sender;
    std::unique_ptr<PassAlerts> m_alerts;
};

std::filesystem::path AlertRoad::s_dir;
std::unique_ptr<testing::MarketProcess> AlertRoad::s_market;

using Seen = std::vector<std::pair<AlertCondition, AlertKind>>;

TEST_F(AlertRoad, AnExpiredSessionIsLoggedOutUntilTheListComesBack) {
    notifier.sellerNick = gbk("掌柜小明");
    const std::string item = gbk("登录卡");
    t.watch(item);
    for (int i = 0; i < 9; ++i)
        t.stock(item, "N" + std::to_string(i), "P");
    s_market->adminPost("/admin/orders", "5101\t6101\t登录卡\t1\t1\t买家甲\n");
    EXPECT_EQ(pass().delivered, 1);
    EXPECT_EQ(last(), Seen{});
    EXPECT_EQ(view.warning, "");

    // The session expires after the next request: the list is the login page from then on.
    s_market->adminPost("/admin/login-page-after", "0");
    s_market->adminPost("/admin/orders", "5102\t6102\t登录卡\t1\t1\t买家乙\n");
    const PassReport out = pass();
    EXPECT_EQ(out.listRead, ListRead::LoginPage);
    EXPECT_EQ(out.delivered, 0);
    EXPECT_EQ(last(), (Seen{{AlertCondition::LoggedOut, AlertKind::Started}}));
    EXPECT_EQ(view.warning,
              std::string(t::kWarningHead.gbk) + std::string(t::kConditionLoggedOut.gbk));
    EXPECT_EQ(pass().listRead, ListRead::LoginPage);
    EXPECT_EQ(last(), Seen{}) << "the same trouble a minute later says nothing";

    s_market->adminPost("/admin/login-page-after", "-1");
    EXPECT_EQ(pass().delivered, 1);
    EXPECT_EQ(last(), (Seen{{AlertCondition::LoggedOut, AlertKind::Cleared}}));
    EXPECT_EQ(view.warning, "");

    const auto bodies = robotBodies(2);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0],
              "{\"msgtype\":\"text\",\"text\":{\"content\":\"Quorvel 提醒（卖家 掌柜小明）："
              "登录已失效，读不到待发货订单，请在 Quorvel 中重新登录淘宝\"}}");
    EXPECT_EQ(bodies[1],
              "{\"msgtype\":\"text\",\"text\":{\"content\":\"Quorvel 提醒（卖家 掌柜小明）："
              "已重新登录，订单读取恢复正常\"}}");
}

TEST_F(AlertRoad, AChangedListPageIsUnreadableAndDeliversNothing) {
    const std::string item = gbk("改版卡");
    t.watch(item);
    t.stock(item, "N1", "P");
    t.stock(item, "N2", "P");
    for (int i = 0; i < 6; ++i)
        t.stock(item, "M" + std::to_string(i), "P");
    s_market->adminPost("/admin/orders", "5201\t6201\t改版卡\t1\t1\t买家甲\n");
    s_market->adminPost("/admin/list-page", "changed");
    const PassReport changed = pass();
    s_market->adminPost("/admin/list-page", "normal");
    EXPECT_EQ(changed.listRead, ListRead::Unreadable);
    EXPECT_TRUE(changed.orders.empty());
    EXPECT_EQ(last(), (Seen{{AlertCondition::PageUnreadable, AlertKind::Started}}));

    EXPECT_EQ(pass().delivered, 1);
    EXPECT_EQ(last(), (Seen{{AlertCondition::PageUnreadable, AlertKind::Cleared}}));
}

TEST_F(AlertRoad, ThreeMessagesNotHandedOverMeanTheImClientFails) {
    const std::string item = gbk("旺旺卡");
    t.watch(item);
    for (int i = 0; i < 12; ++i)
        t.stock(item, "N" + std::to_string(i), "P");
    notifier.handOver = false;
    s_market->adminPost("/admin/orders", "5301\t6301\t旺旺卡\t1\t1\t买家甲\n"
                                         "5302\t6302\t旺旺卡\t1\t1\t买家乙\n");
    // One refused hand-over per pass: the pass defers the other order to the next one.
    EXPECT_EQ(pass().messageHandovers, (std::vector<bool>{false}));
    EXPECT_EQ(last(), Seen{});
    s_market->adminPost("/admin/orders", "5303\t6303\t旺旺卡\t1\t1\t买家甲\n");
    EXPECT_EQ(pass().messageHandovers, (std::vector<bool>{false}));
    EXPECT_EQ(last(), Seen{});
    pass();
    EXPECT_EQ(last(), (Seen{{AlertCondition::ImFailing, AlertKind::Started}}));
    notifier.handOver = true;
    s_market->adminPost("/admin/orders", "5304\t6304\t旺旺卡\t1\t1\t买家甲\n");
    EXPECT_EQ(pass().delivered, 1);
    EXPECT_EQ(last(), (Seen{{AlertCondition::ImFailing, AlertKind::Cleared}}));
}

TEST_F(AlertRoad, ShortStockWaitsAndLowStockFiresOncePerCrossing) {
    notifier.sellerNick = gbk("掌柜小明");
    const std::string item = gbk("年卡");
    t.watch(item);
    for (int i = 0; i < 7; ++i)
        t.stock(item, "N" + std::to_string(i), "P" + std::to_string(i));
    s_market->adminPost("/admin/orders", "5401\t6401\t年卡\t99\t1\t买家甲\n");
    EXPECT_EQ(pass().delivered, 1); // 6 left: above 5
    EXPECT_EQ(last(), Seen{});
    s_market->adminPost("/admin/orders", "5402\t6402\t年卡\t99\t2\t买家乙\n");
    EXPECT_EQ(pass().delivered, 1); // 4 left
    EXPECT_EQ(last(), (Seen{{AlertCondition::LowStock, AlertKind::Started}}));
    s_market->adminPost("/admin/orders", "5403\t6403\t年卡\t99\t9\t买家甲\n");
    const PassReport shortPass = pass();
    ASSERT_EQ(shortPass.shortages.size(), 1u);
    EXPECT_EQ(shortPass.shortages[0].needed, 9);
    EXPECT_EQ(shortPass.shortages[0].inStock, 4);
    EXPECT_EQ(last(), (Seen{{AlertCondition::WaitingForStock, AlertKind::Started}}))
        << "low stock does not fire again while it holds";
    EXPECT_NE(view.status.find(t::kPassShort.gbk), std::string::npos);

    for (int i = 0; i < 10; ++i)
        t.stock(item, "R" + std::to_string(i), "Q" + std::to_string(i));
    EXPECT_EQ(pass().delivered, 1); // 14 - 9 = 5 left: still low, said once already
    EXPECT_EQ(last(), (Seen{{AlertCondition::WaitingForStock, AlertKind::Cleared}}));

    const auto bodies = robotBodies(3);
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(bodies[0],
              "{\"msgtype\":\"text\",\"text\":{\"content\":\"Quorvel 提醒（卖家 掌柜小明）："
              "库存不足：年卡，剩余 4 个（提醒数量 5），约 9 天后售罄\"}}")
        << "3 keys sold today: 3/7 a day, 4 left";
    EXPECT_EQ(bodies[1],
              "{\"msgtype\":\"text\",\"text\":{\"content\":\"Quorvel 提醒（卖家 掌柜小明）："
              "缺货，订单等待补货：年卡，需要 9 个，库存 4 个\"}}");
    // No key of the stock ever reaches the robot.
    for (const std::string& body : bodies)
        for (const char* secret : {"N0", "P0", "R0", "Q0"})
            EXPECT_EQ(body.find(secret), std::string::npos) << body;
}

} // namespace
} // namespace quorvel::delivery
