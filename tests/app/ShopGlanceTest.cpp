// The shop at a glance: the header's figures and 经营统计 counted from scripted deliveries
// across midnight, the search of 已发卡密 from Ctrl+F, an item's own low-stock level, and Qt's
// standard buttons in Chinese.
#include "app/AppTestSupport.h"

#include "app/AppContext.h"
#include "app/MainWindow.h"
#include "app/QtChinese.h"
#include "app/ShopStatus.h"
#include "app/StatsPage.h"
#include "app/TabControl.h"
#include "app/WindowShell.h"
#include "catalogue/Catalogue.h"
#include "catalogue/SalesBook.h"
#include "data/Allotment.h"
#include "data/ItemSettings.h"
#include "data/ShippedTables.h"
#include "data/Tables.h"
#include "text/Gbk.h"
#include "ui/QtText.h"

#include <QChartView>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << text.toStdString();
}
QT_END_NAMESPACE

namespace quorvel::app {
namespace {

std::string Gbk(const char* utf8) {
    return ui::ToGbk(QString::fromUtf8(utf8));
}

class ShopGlanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(directory.isValid());
        ASSERT_TRUE(data::CreateShippedTables(directory.path().toStdString()));
        context = std::make_unique<AppContext>(directory.path().toStdString());
        window = std::make_unique<MainWindow>();
        shell = std::make_unique<WindowShell>(*window, *context, dialogs, [] { return false; });
        shell->catalogue().Sales().SetToday([] { return data::CalendarDate{2026, 3, 10}; });
    }
    void TearDown() override {
        shell.reset();
        window.reset();
    }
    const FormControls& c() const { return window->controls(); }
    QString status(int index) const {
        return qobject_cast<QLabel*>(c().statusBlock[index])->text();
    }
    void deliver(const char* item, const std::string& order, int keys, const std::string& at) {
        for (int k = 0; k < keys; ++k) {
            ASSERT_TRUE(context->tables.AppendDeliveredRecord(
                {Gbk(item), order, "buyer" + order, std::to_string(keys),
                 order + "-" + std::to_string(k), "p", "", at}));
        }
    }

    testing::PortLog log;
    testing::RecordingDialogs dialogs{log};
    QTemporaryDir directory;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<WindowShell> shell;
};

TEST_F(ShopGlanceTest, TheHeaderAndTheStatisticsCountTodayFromTheRecordsAcrossMidnight) {
    // Tuesday 2026-03-10. A: Monday 23:59:59, two keys. B: three keys from Monday 23:59:59 to
    // Tuesday 00:00:01, counted on Monday with its first key. C: Tuesday midnight, one key.
    // D: Tuesday 10:00, two keys, an amount that is not a number. E: last month. F: unreadable.
    deliver("月卡", "A", 2, text::DeliveryTimeText(2026, 3, 9, 23, 59, 59));
    deliver("周卡", "B", 1, text::DeliveryTimeText(2026, 3, 9, 23, 59, 59));
    deliver("周卡", "B", 2, text::DeliveryTimeText(2026, 3, 10, 0, 0, 1));
    deliver("月卡", "C", 1, text::DeliveryTimeText(2026, 3, 10, 0, 0, 0));
    deliver("月卡", "D", 2, text::DeliveryTimeText(2026, 3, 10, 10, 0, 0));
    deliver("月卡", "E", 1, text::DeliveryTimeText(2026, 2, 28, 12, 0, 0));
    deliver("月卡", "F", 1, Gbk("上周某天"));
    shell->catalogue().SetOrderAmounts([] {
        return std::map<std::string, std::string>{{"A", "60"},  {"B", "37.5"}, {"C", "12.25"},
                                                  {"D", "abc"}, {"E", "9"},    {"F", "1"}};
    });
    EXPECT_TRUE(c().statusBlock[0]->isVisibleTo(window.get()));
    EXPECT_EQ(status(3), QStringLiteral("0 件 0 单")); // nothing loaded before the login
    shell->AfterLogin();

    EXPECT_EQ(status(0), QStringLiteral("运行时间："));
    EXPECT_EQ(status(3), QStringLiteral("5 件 2 单")); // B's Tuesday keys count as keys
    EXPECT_EQ(status(5), QStringLiteral("12.25 元"));
    EXPECT_TRUE(status(1).contains(QLatin1Char(':')));

    StatsPage& stats = shell->statsPage();
    EXPECT_EQ(stats.PeriodText(0), QStringLiteral("订单数 2    卡密数 5\n交易金额 12.25 元"));
    EXPECT_EQ(stats.PeriodText(1), QStringLiteral("订单数 4    卡密数 8\n交易金额 109.75 元"));
    EXPECT_EQ(stats.PeriodText(2), QStringLiteral("订单数 4    卡密数 8\n交易金额 109.75 元"));
    EXPECT_TRUE(stats.NoteText().contains(QStringLiteral("时间未知")));
    EXPECT_TRUE(stats.NoteText().contains(QStringLiteral("1 单金额不是数字，按 0 计")));
    // One row per item, with the chooser offering each.
    ASSERT_EQ(stats.Items()->topLevelItemCount(), 2);
    EXPECT_EQ(stats.ItemChooser()->count(), 3);
    EXPECT_NE(stats.Chart()->chart(), nullptr);

    // A new delivery after a pass shows at the next refresh.
    deliver("周卡", "G", 3, text::DeliveryTimeText(2026, 3, 10, 11, 0, 0));
    shell->catalogue().RefreshLists();
    EXPECT_EQ(status(3), QStringLiteral("8 件 3 单"));
    EXPECT_TRUE(stats.PeriodText(0).startsWith(QStringLiteral("订单数 3 ")));
}

TEST_F(ShopGlanceTest, CtrlFFindsAnOrderAmongTheRecords) {
    for (int i = 0; i < 500; ++i) {
        deliver("月卡", "T" + std::to_string(100000 + i), 1,
                text::DeliveryTimeText(2026, 3, 10, 9, i % 60, 0));
    }
    shell->AfterLogin();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* grid = c().catalogue.deliveredGrid;
    EXPECT_EQ(grid->model()->rowCount(), 500);
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("T100499"));

    QTest::keyClick(c().catalogue.watchList, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(c().tabs->currentIndex(), 1);
    QLineEdit* search = c().catalogue.deliveredSearch;
    EXPECT_TRUE(search->hasFocus());
    QTest::keyClicks(search, QStringLiteral("t100123"));
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->index(0, 2).data().toString(), QStringLiteral("buyerT100123"));
    EXPECT_EQ(c().catalogue.deliveredSearchCount->text(), QStringLiteral("找到 1 条"));
}

TEST_F(ShopGlanceTest, AnItemsOwnLowStockLevelIsStoredUnderItsTitle) {
    ASSERT_TRUE(context->tables.AddWatchedItem({Gbk("月卡"), "", 0, true}));
    ASSERT_TRUE(context->tables.AddWatchedItem({Gbk("周卡"), "", 0, true}));
    shell->AfterLogin();
    QLineEdit* level = c().catalogue.itemLevelEdit;
    EXPECT_FALSE(level->isEnabled()); // no item selected
    QTreeView* list = c().catalogue.watchList;
    list->setCurrentIndex(list->model()->index(1, 0));
    ASSERT_TRUE(level->isEnabled());
    level->setText(QStringLiteral("7"));
    emit level->editingFinished();
    const data::OwnSettings settings(context->tables.Directory());
    EXPECT_EQ(data::ItemLowStockLevel(settings, Gbk("周卡")), 7);
    EXPECT_EQ(data::ItemLowStockLevel(settings, Gbk("月卡")), std::nullopt);

    list->setCurrentIndex(list->model()->index(0, 0));
    EXPECT_EQ(level->text(), QString());
    list->setCurrentIndex(list->model()->index(1, 0));
    EXPECT_EQ(level->text(), QStringLiteral("7"));
    level->clear(); // back to the shop's level
    emit level->editingFinished();
    EXPECT_EQ(data::ItemLowStockLevel(settings, Gbk("周卡")), std::nullopt);
}

// The pictures of the note (docs/screenshots): only with QUORVEL_SCREENSHOT_DIR set, under a
// virtual display. A month of deliveries up to today through the real table files.
TEST_F(ShopGlanceTest, Screenshots) {
    const QByteArray out = qgetenv("QUORVEL_SCREENSHOT_DIR");
    if (out.isEmpty()) {
        GTEST_SKIP() << "QUORVEL_SCREENSHOT_DIR not set";
    }
    InstallQtChinese(testing::TestApplication());
    shell->catalogue().Sales().SetToday(&catalogue::SalesBook::SystemToday);
    const QDate today = QDate::currentDate();
    const char* items[] = {"月卡 30天", "周卡 7天", "游戏点卡 100点"};
    const double prices[] = {30, 8.5, 10};
    std::map<std::string, std::string> amounts;
    int serial = 0;
    for (const char* name : items) {
        ASSERT_TRUE(context->tables.AddWatchedItem({Gbk(name), "", 0, true}));
    }
    for (int back = 29; back >= 0; --back) {
        const QDate day = today.addDays(-back);
        // A shop that grows through the month, quieter at weekends.
        const int orders = 3 + (29 - back) / 3 + (day.dayOfWeek() >= 6 ? -2 : 1) + back % 3;
        for (int o = 0; o < orders; ++o) {
            const int which = (o + back) % 3;
            const int keys = 1 + (o % 4 == 0 ? 1 : 0);
            const std::string order = std::to_string(3198765400000000LL + serial++);
            const int hour = back == 0 ? std::min(8 + o, 23) : 9 + (o * 5) % 14;
            deliver(items[which], order, keys,
                    text::DeliveryTimeText(day.year(), day.month(), day.day(), hour, o % 60,
                                           (o * 7) % 60));
            amounts[order] = QString::number(prices[which] * keys).toStdString();
        }
    }
    std::vector<data::StockCard> cards;
    for (int k = 0; k < 23; ++k) {
        cards.push_back({Gbk(items[0]), "M" + std::to_string(k), "p"});
    }
    for (int k = 0; k < 4; ++k) {
        cards.push_back({Gbk(items[1]), "W" + std::to_string(k), "p"});
    }
    for (int k = 0; k < 140; ++k) {
        cards.push_back({Gbk(items[2]), "G" + std::to_string(k), "p"});
    }
    ASSERT_TRUE(context->tables.AddStockCards(cards));
    shell->catalogue().SetOrderAmounts([amounts] { return amounts; });
    shell->catalogue().SetUpDeliveredGrid();
    shell->AfterLogin();
    c().browserBox->hide(); // as after the login page
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(300);
    const QString dir = QString::fromLocal8Bit(out) + QLatin1Char('/');
    c().tabs->setCurrentIndex(0);
    QTest::qWait(200);
    window->grab().save(dir + QStringLiteral("glance-header.png"));
    c().tabs->setCurrentIndex(MainWindow::kStatsPage);
    QTest::qWait(300);
    window->grab().save(dir + QStringLiteral("glance-stats.png"));
    window->resize(1280, 800);
    QTest::qWait(300);
    window->grab().save(dir + QStringLiteral("glance-stats-maximised.png"));
    c().tabs->setCurrentIndex(0);
    QTest::qWait(300);
    window->grab().save(dir + QStringLiteral("glance-maximised.png"));
    c().tabs->setCurrentIndex(5);
    QTest::qWait(300);
    window->resize(MainWindow::kClientWidth, MainWindow::kClientHeight);
    QTest::qWait(300);
    window->grab().save(dir + QStringLiteral("glance-help.png"));

    // 100,000 records: the search finds one order among them.
    std::vector<data::StockCard> many;
    for (int k = 0; k < 100000; ++k) {
        many.push_back({Gbk(items[k % 3]), "CARD-" + std::to_string(k), "PW" + std::to_string(k)});
    }
    ASSERT_TRUE(context->tables.AddStockCards(many));
    for (int which = 0; which < 3; ++which) {
        int n = 0;
        data::JournalEntry entry;
        entry.order.orderNumber = "bulk" + std::to_string(which);
        entry.order.itemTitle = Gbk(items[which]);
        const int count = which == 0 ? 33334 : 33333;
        entry.order.quantity = count;
        ASSERT_TRUE(data::TakeStockCards(
                        context->tables.Directory(), entry.order.orderNumber, Gbk(items[which]),
                        count,
                        [&](const data::StockCard& card) {
                            const int k = n++;
                            const QDate day = today.addDays(-(k % 365));
                            return data::DeliveredRecord{
                                card.itemName,
                                std::to_string(3198760000000000LL + which * 100000 + k),
                                "buyer" + std::to_string(k % 9973),
                                "1",
                                card.cardNumber,
                                card.cardPassword,
                                "",
                                text::DeliveryTimeText(day.year(), day.month(), day.day(), k % 24,
                                                       k % 60, 0)};
                        },
                        entry)
                        .taken());
    }
    shell->catalogue().RefreshLists();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(c().catalogue.watchList, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(c().catalogue.deliveredSearch, QStringLiteral("3198760000112345"));
    QTest::qWait(300);
    EXPECT_EQ(c().catalogue.deliveredGrid->model()->rowCount(), 1);
    window->grab().save(dir + QStringLiteral("glance-search.png"));
}

TEST(QtChineseTest, StandardButtonsAndFileDialogsReadInChinese) {
    QString why;
    ASSERT_TRUE(InstallQtChinese(testing::TestApplication(), &why)) << why.toStdString();
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    auto* dialogButtons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(dialogButtons, nullptr);
    QStringList texts;
    for (QAbstractButton* button : dialogButtons->buttons()) {
        texts << button->text();
    }
    EXPECT_TRUE(texts.join(' ').contains(QStringLiteral("打开"))) << texts.join(' ').toStdString();
    EXPECT_TRUE(texts.join(' ').contains(QStringLiteral("取消"))) << texts.join(' ').toStdString();
}

} // namespace
} // namespace quorvel::app
