// The page 发货日志 on a journal made by real passes: a shipped order, a retried one, one that
// needs the seller. With QUORVEL_SCREENSHOT=FILE it also saves the window showing the page.
#include "app/AppTestSupport.h"

#include "app/AppContext.h"
#include "app/JournalPage.h"
#include "app/MainWindow.h"
#include "app/TabControl.h"
#include "app/WindowShell.h"
#include "data/DeliveryJournal.h"
#include "data/ShippedTables.h"
#include "delivery/DeliveryCycle.h"
#include "text/Texts.h"
#include "ui/QtText.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>

namespace quorvel::app {
namespace {

namespace t = quorvel::text;
using ui::Tr;

const std::string kMonth = "\xD4\xC2\xBF\xA8";          // 月卡
const std::string kBuyerA = "\xC2\xF2\xBC\xD2\xBC\xD7"; // 买家甲
const std::string kBuyerB = "\xC2\xF2\xBC\xD2\xD2\xD2"; // 买家乙

class Notifier : public im::NotifierPort {
  public:
    bool handOver = true;
    std::vector<std::string> sent;
    std::string FetchSellerNick() override { return "seller"; }
    bool SendChatMessage(std::string_view, std::string_view buyer, std::string_view text) override {
        sent.push_back(std::string(buyer) + ":" + std::string(text));
        return handOver;
    }
};

class JournalPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(directory.isValid());
        dir = directory.path().toStdString();
        ASSERT_TRUE(data::CreateShippedTables(dir));
        context = std::make_unique<AppContext>(dir);
        ASSERT_TRUE(context->tables.AddWatchedItem({kMonth, "", 0, true}));
        for (int i = 1; i <= 6; ++i)
            ASSERT_TRUE(context->tables.AddStockCard(
                {kMonth, "CARD-000" + std::to_string(i), "PW" + std::to_string(i), 0, 0}));
        makeHistory();
        window = std::make_unique<MainWindow>();
        shell = std::make_unique<WindowShell>(*window, *context, dialogs, &notifier,
                                              [] { return false; });
        window->controls().tabs->setCurrentIndex(3);
        window->show();
        list = window->findChild<QTreeView*>(QStringLiteral("超级列表框3"));
        filter = window->findChild<QComboBox*>(QStringLiteral("组合框3"));
        ASSERT_NE(list, nullptr);
        ASSERT_NE(filter, nullptr);
    }

    // Three orders through real passes: 2001 shipped at once; 2002's consignment keeps failing
    // and waits for its last try; 2003's message never goes out until its tries run out.
    void makeHistory() {
        std::vector<delivery::OrderEntry> page;
        const auto entry = [](std::string n, std::string buyer, int q) {
            delivery::OrderEntry o;
            o.orderNumber = std::move(n);
            o.itemTitle = kMonth;
            o.quantity = q;
            o.buyerNick = std::move(buyer);
            o.orderId = "9" + o.orderNumber;
            return o;
        };
        page = {entry("2001", kBuyerA, 1), entry("2003", "tom", 1)};
        std::int64_t seconds = delivery::ClockSeconds({2026, 12, 12, 9, 30, 0});
        delivery::DeliveryPorts ports;
        ports.readList = [&] { return delivery::ListReading{delivery::ListRead::Trusted, page}; };
        ports.tables = &context->tables;
        ports.notifier = &passNotifier;
        ports.confirmShipment = [&](const delivery::OrderEntry& o) {
            if (o.orderNumber == "2001") {
                std::erase_if(page, [](const auto& e) { return e.orderNumber == "2001"; });
                return delivery::ConsignVerdict{true, {}};
            }
            return delivery::ConsignVerdict{false,
                                            std::string(t::kJournalErrorConsignStatus.gbk) + "500"};
        };
        ports.clock = [&] { return delivery::ClockTime(seconds); };
        passNotifier.failFor = "tom";
        // A pass a minute, for 81 minutes.
        for (int pass = 0; pass <= 81; ++pass) {
            if (pass == 2)
                page.push_back(entry("2002", kBuyerB, 2)); // paid later
            (void)delivery::RunDeliveryPass(ports);
            seconds += 60;
        }
    }

    std::vector<QString> column(int c) const {
        std::vector<QString> out;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            out.push_back(list->model()->index(r, c).data().toString());
        return out;
    }
    void select(const QString& order) {
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->index(r, 1).data().toString() == order)
                list->setCurrentIndex(list->model()->index(r, 0));
    }

    struct PassNotifier : im::NotifierPort {
        std::string failFor;
        std::string FetchSellerNick() override { return "seller"; }
        bool SendChatMessage(std::string_view, std::string_view buyer, std::string_view) override {
            return buyer != failFor;
        }
    };

    testing::PortLog log;
    testing::RecordingDialogs dialogs{log};
    QTemporaryDir directory;
    std::filesystem::path dir;
    std::unique_ptr<AppContext> context;
    Notifier notifier;
    PassNotifier passNotifier;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<WindowShell> shell;
    QTreeView* list = nullptr;
    QComboBox* filter = nullptr;
};

TEST_F(JournalPageTest, ListsOrdersNewestFirstWithStateTriesAndErrorAndFilters) {
    EXPECT_EQ(window->controls().tabs->pageText(3), Tr(t::kTabJournal));
    EXPECT_EQ(column(1), (std::vector<QString>{"2002", "2003", "2001"}));
    EXPECT_EQ(column(5),
              (std::vector<QString>{Tr(t::kJournalStateMessaged), Tr(t::kJournalStateNeedsSeller),
                                    Tr(t::kJournalStateShipped)}));
    EXPECT_EQ(column(6), (std::vector<QString>{"4", "5", "1"}));
    EXPECT_EQ(column(7)[0], Tr(t::kJournalErrorConsignStatus) + "500");
    if (const char* file = std::getenv("QUORVEL_SCREENSHOT")) {
        select("2002");
        QTest::qWait(200);
        EXPECT_TRUE(window->grab().save(QString::fromLocal8Bit(file)));
    }
    filter->setCurrentIndex(1); // 未完成
    EXPECT_EQ(column(1), (std::vector<QString>{"2002", "2003"}));
}

TEST_F(JournalPageTest, ResendSendsTheRecordedKeysAfterTheQuestion) {
    select("2002");
    auto* resend = window->findChild<QPushButton*>(QStringLiteral("超级按钮20"));
    ASSERT_NE(resend, nullptr);
    resend->click(); // Cancel
    EXPECT_TRUE(notifier.sent.empty());
    dialogs.okAnswers = {true};
    resend->click();
    QTRY_COMPARE_WITH_TIMEOUT(notifier.sent.size(), std::size_t{1}, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(resend->isEnabled(), 5000);
    const std::string& text = notifier.sent[0];
    EXPECT_EQ(text.rfind(kBuyerB + ":", 0), 0u);
    EXPECT_NE(text.find("CARD-0004"), std::string::npos);
    EXPECT_NE(text.find("CARD-0003"), std::string::npos);
    EXPECT_EQ(text.find("CARD-0002"), std::string::npos);
    const auto events = data::DeliveryJournal(dir).Events("2002");
    ASSERT_TRUE(events);
    EXPECT_EQ(events->back().what, data::JournalEventKind::Resent);
}

TEST_F(JournalPageTest, MarkDoneStopsRetriesAndHistoryShowsEvents) {
    select("2002");
    dialogs.okAnswers = {true};
    window->findChild<QPushButton*>(QStringLiteral("超级按钮21"))->click();
    const auto row = data::DeliveryJournal(dir).Find("2002");
    ASSERT_TRUE(row && *row);
    EXPECT_EQ((*row)->state, data::JournalState::DoneByHand);
    select("2002");
    window->findChild<QPushButton*>(QStringLiteral("超级按钮22"))->click();
    ASSERT_FALSE(dialogs.texts.empty());
    const QString history = ui::FromGbk(dialogs.texts.back());
    EXPECT_TRUE(history.contains(Tr(t::kJournalEventConsignFailed)));
    EXPECT_TRUE(history.contains(Tr(t::kJournalEventDoneByHand)));
}

TEST_F(JournalPageTest, UnusableJournalIsNamedOnThePage) {
    std::filesystem::remove(data::JournalFile(dir));
    shell->journalPage().Reload();
    auto* problem = window->findChild<QLabel*>(QStringLiteral("标签21"));
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->text().startsWith(Tr(t::kJournalUnusable)));
    EXPECT_EQ(list->model()->rowCount(), 0);
}

} // namespace
} // namespace quorvel::app
