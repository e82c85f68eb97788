// The alerts in the window: the pass lines of the panel (the warning in red), a webhook that
// cannot be reached noted on the panel, and the "提醒设置" dialog storing what the seller typed
// and sending a test alert to a loopback robot.
#include "app/AppTestSupport.h"

#include "app/AlertCentre.h"
#include "app/AlertSettingsDialog.h"
#include "app/AppContext.h"
#include "app/MainWindow.h"
#include "data/ShippedTables.h"
#include "delivery/LocalClock.h"
#include "text/Texts.h"
#include "ui/QtText.h"
#include "web/LoopbackServer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvel::app {
namespace {

namespace t = quorvel::text;
using ui::Tr;

class AlertCentreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(directory.isValid());
        ASSERT_TRUE(data::CreateShippedTables(directory.path().toStdString()));
        context = std::make_unique<AppContext>(directory.path().toStdString());
        window = std::make_unique<MainWindow>();
        alerts = MakeAlertCentre(*window, *context, [] { return std::string("shop"); });
    }
    void TearDown() override {
        alerts.reset();
        window.reset();
    }
    const FormControls& c() const { return window->controls(); }
    // Waits until `done` holds, letting queued calls from other threads run.
    template <class Done> bool waitFor(Done done) { return QTest::qWaitFor(done, 30000); }

    QTemporaryDir directory;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<AlertCentre> alerts;
};

TEST_F(AlertCentreTest, PanelShowsThePassAndInRedWhatHoldsAndAWebhookThatFailed) {
    ASSERT_TRUE(context->settings.WriteAlertSettings({0, "ftp://robot.example/send"}));
    delivery::PassReport report;
    report.startedAt = delivery::ClockSeconds({2026, 12, 12, 18, 2, 3});
    report.listRead = delivery::ListRead::LoginPage;
    alerts->AfterPass(report); // as the worker does
    ASSERT_TRUE(waitFor([&] { return !c().passStatus->text().isEmpty(); }));
    // Shown on two lines, broken after a comma; the tooltip holds the line as it is.
    EXPECT_EQ(c().passStatus->toolTip(),
              QString::fromUtf8("18:02:03 读到 0 单，发货 0 单，缺货 0 单，失败 0 单"));
    EXPECT_EQ(c().passStatus->text(),
              QString::fromUtf8("18:02:03 读到 0 单，发货 0 单，\n缺货 0 单，失败 0 单"));
    ASSERT_TRUE(
        waitFor([&] { return c().warningLine->toolTip().contains(Tr(t::kWebhookBadUrl)); }));
    // Too long for the panel: cut with an ellipsis there, whole in the tooltip.
    EXPECT_TRUE(
        c().warningLine->text().startsWith(Tr(t::kWarningHead) + Tr(t::kConditionLoggedOut)));
    EXPECT_EQ(c().warningLine->toolTip(), Tr(t::kWarningHead) + Tr(t::kConditionLoggedOut) +
                                              Tr(t::kNoteJoin) + Tr(t::kWebhookGivenUp) +
                                              Tr(t::kWebhookBadUrl));
    window->show();
    c().warningLine->ensurePolished();
    EXPECT_EQ(c().warningLine->palette().color(QPalette::WindowText), QColor("#d01010"));

    // The next good pass clears the condition; the webhook note stays until one gets through.
    report.listRead = delivery::ListRead::Trusted;
    alerts->AfterPass(report);
    ASSERT_TRUE(
        waitFor([&] { return !c().warningLine->toolTip().contains(Tr(t::kConditionLoggedOut)); }));
    EXPECT_EQ(c().warningLine->toolTip(), Tr(t::kWebhookGivenUp) + Tr(t::kWebhookBadUrl));
}

TEST_F(AlertCentreTest, SettingsDialogStoresWhatIsTypedAndSendsATest) {
    testing::LoopbackServer robot([](testing::LoopbackConnection& conn) {
        conn.send(testing::LoopbackServer::Response("HTTP/1.1 200 OK", "", R"({"errcode":0})"));
    });
    window->show();
    QTest::mouseClick(c().alertSettingsButton, Qt::LeftButton);
    AlertSettingsDialog* dialog = alerts->settingsDialog();
    ASSERT_NE(dialog, nullptr);
    auto* level = dialog->findChild<QLineEdit*>(QStringLiteral("编辑框4"));
    auto* url = dialog->findChild<QLineEdit*>(QStringLiteral("编辑框5"));
    ASSERT_TRUE(level && url);
    EXPECT_EQ(level->text(), QStringLiteral("5"));
    EXPECT_EQ(url->text(), QString());

    url->setText(QString::fromStdString(robot.url("/send?key=t")));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("超级按钮11")),
                      Qt::LeftButton);
    auto* result = dialog->findChild<QLabel*>(QStringLiteral("标签16"));
    ASSERT_TRUE(waitFor([&] { return result->text() == Tr(t::kWebhookSent); }));
    ASSERT_EQ(robot.requestCount(), 1u);
    const std::string request = robot.requests()[0];
    EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4),
              "{\"msgtype\":\"text\",\"text\":{\"content\":\"Quorvel 提醒（卖家 "
              "shop）：这是一条测试提醒，"
              "收到说明提醒网址可用\"}}");

    level->setText(QStringLiteral("-3"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("超级按钮12")),
                      Qt::LeftButton);
    EXPECT_EQ(context->settings.ReadAlertSettings(),
              (data::AlertSettings{0, robot.url("/send?key=t")}));
    EXPECT_TRUE(waitFor([&] { return alerts->settingsDialog() == nullptr; }));
}

// Two channels added in the dialog (the kind recognised from the pasted address), tested with a
// line each, stored in Quorvel's own settings with the secret masked in the list; the panel then
// names the channel whose alert was refused. QUORVEL_SCREENSHOT_DIR: the dialog as a picture.
TEST_F(AlertCentreTest, SettingsDialogAddsTestsAndStoresChannels) {
    testing::LoopbackServer robot([](testing::LoopbackConnection& conn) {
        const bool feishu = conn.request().find("/open-apis/") != std::string::npos;
        conn.send(testing::LoopbackServer::Response(
            "HTTP/1.1 200 OK", "",
            feishu ? R"({"code":19021,"msg":"sign match fail"})" : R"({"errcode":0})"));
    });
    window->show();
    QTest::mouseClick(c().alertSettingsButton, Qt::LeftButton);
    AlertSettingsDialog* dialog = alerts->settingsDialog();
    ASSERT_NE(dialog, nullptr);
    auto* kind = dialog->findChild<QComboBox*>(QStringLiteral("渠道类型"));
    auto* address = dialog->findChild<QLineEdit*>(QStringLiteral("渠道地址"));
    auto* secret = dialog->findChild<QLineEdit*>(QStringLiteral("渠道密钥"));
    auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("渠道列表"));
    auto* add = dialog->findChild<QPushButton*>(QStringLiteral("添加渠道"));
    ASSERT_TRUE(kind && address && secret && table && add);

    dialog->findChild<QLineEdit*>(QStringLiteral("编辑框5"))
        ->setText(QString::fromStdString(robot.url("/cgi-bin/webhook/send?key=shop")));
    // Pasting a robot's address picks its kind; the loopback address then keeps it.
    address->setText(QStringLiteral("https://oapi.dingtalk.com/robot/send?access_token=x"));
    EXPECT_EQ(kind->currentData().toString(), QStringLiteral("dingtalk"));
    address->setText(QString::fromStdString(
        robot.url("/robot/send?access_token=7d3e5f0a9b8c4d2e1f6a7b8c9d0e1f2a")));
    secret->setText(QStringLiteral("SEC5b7c9d1e3f5a7b9c1d3e5f7a9b1c3d5e7f"));
    QTest::mouseClick(add, Qt::LeftButton);
    address->setText(QStringLiteral("https://open.feishu.cn/open-apis/bot/v2/hook/x"));
    EXPECT_EQ(kind->currentData().toString(), QStringLiteral("feishu"));
    address->setText(QString::fromStdString(
        robot.url("/open-apis/bot/v2/hook/2f4e6a8c-0b1d-4f3e-9a7c-5e3b1d9f7a6c")));
    secret->setText(QStringLiteral("wrong-secret-for-the-test"));
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("钉钉"));
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("SEC******"));
    EXPECT_TRUE(table->item(0, 1)->text().endsWith(QStringLiteral("access_token=7d3******")));

    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("超级按钮11")),
                      Qt::LeftButton);
    auto* result = dialog->findChild<QLabel*>(QStringLiteral("标签16"));
    ASSERT_TRUE(waitFor([&] { return result->text().count(QStringLiteral("<br>")) == 2; }))
        << result->text().toStdString();
    EXPECT_EQ(result->text(),
              QStringLiteral("<span style=\"color:#17375e\">提醒网址：测试提醒已发送</span><br>"
                             "<span style=\"color:#17375e\">钉钉 1：测试提醒已发送</span><br>"
                             "<span style=\"color:#d01010\">飞书 2：提醒发送失败：对方拒收："
                             "code 19021（签名不对或时间戳过期）</span>"));
    if (const char* dir = std::getenv("QUORVEL_SCREENSHOT_DIR")) {
        QTest::qWait(300);
        dialog->grab().save(QString::fromUtf8(dir) + QStringLiteral("/alert-channels.png"));
    }
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("超级按钮12")),
                      Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return alerts->settingsDialog() == nullptr; }));
    const auto kept = delivery::ReadChannels(data::OwnSettings(directory.path().toStdString()));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].kind, delivery::ChannelKind::DingTalk);
    EXPECT_EQ(kept[0].secret, "SEC5b7c9d1e3f5a7b9c1d3e5f7a9b1c3d5e7f");
    EXPECT_EQ(kept[1].kind, delivery::ChannelKind::Feishu);

    // A pass's alert: the refusing channel is named on the panel.
    delivery::PassReport report;
    report.listRead = delivery::ListRead::LoginPage;
    alerts->AfterPass(report);
    ASSERT_TRUE(waitFor([&] {
        return c().warningLine->toolTip().contains(QStringLiteral("飞书 2：对方拒收"));
    })) << c().warningLine->toolTip().toStdString();
    EXPECT_FALSE(c().warningLine->toolTip().contains(QStringLiteral("钉钉")));
}

} // namespace
} // namespace quorvel::app
