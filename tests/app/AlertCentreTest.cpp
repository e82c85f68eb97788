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

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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

} // namespace
} // namespace quorvel::app
