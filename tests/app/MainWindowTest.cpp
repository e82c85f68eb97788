// The window as the form gives it: every named control with its kind, parent, place, size and
// text; the hidden status block; the layout rule at two sizes.
#include "app/AppTestSupport.h"

#include "app/MainWindow.h"
#include "app/TabControl.h"
#include "text/Texts.h"
#include "ui/QtText.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace quorvel::app {
namespace {

namespace t = quorvel::text;
using ui::Tr;

struct ControlCase {
    const char* name;
    const char* parent;
    const char* kind;
    QRect place;
    QString text;
};

QString TextOf(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return button->text();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        return edit->text();
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        return group->title();
    }
    return {};
}

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::TestApplication();
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QWidget* control(const char* name) const {
        return window->findChild<QWidget*>(QString::fromUtf8(name));
    }
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, EveryControlHasItsKindPlaceAndText) {
    const ControlCase cases[] = {
        {"图片框1", "MainWindow", "QFrame", {0, 0, 794, 104}, {}},
        {"标签12", "图片框1", "QLabel", {32, 16, 272, 56}, Tr(t::kProductTitle)},
        {"透明标签1", "图片框1", "QLabel", {648, 24, 64, 24}, Tr(t::kStatusRunTime)},
        {"透明标签2", "图片框1", "QLabel", {712, 24, 64, 24}, Tr(t::kStatusRunTimeValue)},
        {"透明标签3", "图片框1", "QLabel", {648, 48, 64, 24}, Tr(t::kStatusDelivered)},
        {"透明标签4", "图片框1", "QLabel", {712, 48, 64, 24}, Tr(t::kStatusDeliveredValue)},
        {"透明标签5", "图片框1", "QLabel", {648, 72, 64, 24}, Tr(t::kStatusTurnover)},
        {"透明标签6", "图片框1", "QLabel", {712, 72, 64, 24}, Tr(t::kStatusTurnoverValue)},
        {"高级选择夹1", "MainWindow", "quorvel::app::TabControl", {0, 104, 794, 414}, {}},
        {"标签2", "page0", "QLabel", {8, 34, 551, 22}, Tr(t::kNameNotice)},
        {"外形框6", "page0", "QFrame", {8, 61, 74, 22}, {}},
        {"标签3", "外形框6", "QLabel", {1, 1, 72, 20}, Tr(t::kNameLabel)},
        {"外形框5", "page0", "QFrame", {81, 61, 392, 22}, {}},
        {"编辑框1", "外形框5", "QLineEdit", {1, 1, 390, 20}, Tr(t::kNameHint)},
        {"外形框4", "page0", "QFrame", {478, 61, 81, 22}, {}},
        {"超级按钮1", "外形框4", "QPushButton", {1, 1, 79, 20}, Tr(t::kAddToListButton)},
        {"外形框2", "page0", "QFrame", {8, 88, 551, 287}, {}},
        {"超级列表框1", "外形框2", "QTreeView", {1, 1, 549, 285}, {}},
        {"外形框7", "page0", "QFrame", {388, 380, 82, 22}, {}},
        {"超级按钮2", "外形框7", "QPushButton", {2, 1, 79, 20}, Tr(t::kRenameButton)},
        {"外形框8", "page0", "QFrame", {477, 380, 82, 22}, {}},
        {"超级按钮3", "外形框8", "QPushButton", {1, 1, 79, 20}, Tr(t::kDeleteItemButton)},
        {"标签1", "page0", "QLabel", {1, 381, 383, 22}, Tr(t::kWelcomeLabel)},
        {"外形框3", "page0", "QFrame", {564, 61, 223, 155}, {}},
        {"外形框9", "外形框3", "QFrame", {0, 0, 223, 22}, {}},
        {"标签6", "外形框9", "QLabel", {0, 0, 223, 22}, Tr(t::kItemPanelHeader)},
        {"标签5", "外形框3", "QLabel", {10, 39, 60, 92}, Tr(t::kItemPanelLabels)},
        {"宝贝备注", "外形框3", "QLineEdit", {72, 37, 148, 20}, {}},
        {"限拍数量", "外形框3", "QLineEdit", {72, 73, 36, 20}, {}},
        {"选择框1", "外形框3", "QCheckBox", {74, 111, 16, 13}, {}},
        {"标签16", "外形框3", "QLabel", {114, 73, 60, 20}, Tr(t::kItemLevelLabel)},
        {"库存提醒", "外形框3", "QLineEdit", {176, 73, 36, 20}, {}},
        {"外形框10", "page0", "QFrame", {564, 221, 223, 181}, {}},
        {"外形框11", "外形框10", "QFrame", {0, 0, 223, 22}, {}},
        {"标签4", "外形框11", "QLabel", {0, 0, 223, 22}, Tr(t::kDeliveryPanelHeader)},
        {"标签7", "外形框10", "QLabel", {10, 26, 104, 22}, Tr(t::kIntervalLabel)},
        {"编辑框2", "外形框10", "QLineEdit", {116, 27, 48, 20}, {}},
        {"选择框2", "外形框10", "QCheckBox", {10, 49, 146, 22}, Tr(t::kAutoDeliveryCheck)},
        {"分组框1", "外形框10", "QGroupBox", {4, 71, 216, 84}, Tr(t::kStatusGroup)},
        {"标签8", "分组框1", "QLabel", {11, 14, 197, 18}, Tr(t::kDeliveryOff)},
        {"外形框12", "外形框10", "QFrame", {136, 157, 82, 22}, {}},
        {"标签13", "分组框1", "QLabel", {11, 32, 197, 32}, {}},
        {"标签14", "分组框1", "QLabel", {11, 64, 197, 16}, {}},
        {"外形框22", "外形框10", "QFrame", {4, 157, 82, 22}, {}},
        {"超级按钮10", "外形框22", "QPushButton", {2, 1, 79, 20}, Tr(t::kAlertSettingsButton)},
        {"超级按钮4", "外形框12", "QPushButton", {2, 1, 79, 20}, Tr(t::kApplyButton)},
        {"图片框2", "page0", "QWidget", {1, 27, 792, 386}, {}},
        {"互联网浏览器1", "图片框2", "QWebEngineView", {-64, -64, 1008, 904}, {}},
        {"外形框1", "page1", "QFrame", {1, 27, 792, 388}, {}},
        {"高级表格1", "外形框1", "QTableView", {1, 1, 790, 385}, {}},
        {"标签9", "page2", "QLabel", {9, 35, 56, 24}, Tr(t::kChooserLabel)},
        {"组合框1", "page2", "QComboBox", {65, 38, 289, 20}, {}},
        {"标签15", "page2", "QLabel", {360, 36, 74, 24}, Tr(t::kStockCountHead)},
        {"外形框17", "page2", "QFrame", {5, 67, 429, 341}, {}},
        {"外形框19", "外形框17", "QFrame", {0, 0, 429, 22}, {}},
        {"标签11", "外形框19", "QLabel", {0, 0, 429, 22}, Tr(t::kEntryPanelHeader)},
        {"编辑框3", "外形框17", "QPlainTextEdit", {1, 23, 426, 287}, {}},
        {"外形框21", "外形框17", "QFrame", {340, 313, 82, 22}, {}},
        {"超级按钮8", "外形框21", "QPushButton", {2, 1, 79, 20}, Tr(t::kAddStockButton)},
        {"外形框13", "page2", "QFrame", {439, 34, 353, 374}, {}},
        {"外形框20", "外形框13", "QFrame", {0, 0, 353, 22}, {}},
        {"标签10", "外形框20", "QLabel", {0, 0, 353, 22}, Tr(t::kStockPanelHeader)},
        {"超级列表框2", "外形框13", "QTreeView", {1, 22, 351, 320}, {}},
        {"外形框18", "外形框13", "QFrame", {52, 346, 82, 22}, {}},
        {"超级按钮9", "外形框18", "QPushButton", {2, 1, 79, 20}, Tr(t::kDeleteStockButton)},
        {"外形框15", "外形框13", "QFrame", {141, 347, 82, 22}, {}},
        {"超级按钮6", "外形框15", "QPushButton", {2, 1, 79, 20}, Tr(t::kEditNumberButton)},
        {"外形框16", "外形框13", "QFrame", {230, 347, 82, 22}, {}},
        {"超级按钮7", "外形框16", "QPushButton", {2, 1, 79, 20}, Tr(t::kEditPasswordButton)},
        // Added beside the form's controls: import from a file, and the pages' exports at the
        // free end of the tab strip.
        {"导入按钮框", "外形框17", "QFrame", {232, 313, 102, 22}, {}},
        {"导入按钮", "导入按钮框", "QPushButton", {2, 1, 99, 20}, Tr(t::kImportFileButton)},
        {"导出记录按钮框", "高级选择夹1", "QFrame", {708, 3, 82, 22}, {}},
        {"导出记录按钮", "导出记录按钮框", "QPushButton", {2, 1, 79, 20}, Tr(t::kExportButton)},
        {"导出库存按钮框", "高级选择夹1", "QFrame", {708, 3, 82, 22}, {}},
        {"导出库存按钮", "导出库存按钮框", "QPushButton", {2, 1, 79, 20}, Tr(t::kExportButton)},
        // The search of 已发卡密, left of its export.
        {"搜索框框", "高级选择夹1", "QFrame", {532, 3, 172, 22}, {}},
        {"搜索框", "搜索框框", "QLineEdit", {1, 1, 170, 20}, {}},
    };
    for (const ControlCase& expected : cases) {
        SCOPED_TRACE(expected.name);
        QWidget* widget = control(expected.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->inherits(expected.kind)) << widget->metaObject()->className();
        ASSERT_NE(widget->parentWidget(), nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromUtf8(expected.parent));
        EXPECT_EQ(widget->geometry(), expected.place);
        EXPECT_EQ(TextOf(widget), expected.text);
    }
}

TEST_F(MainWindowTest, EachExportShowsOnlyOnItsOwnPage) {
    auto* tabs = window->findChild<TabControl*>(QStringLiteral("高级选择夹1"));
    ASSERT_NE(tabs, nullptr);
    QWidget* delivered = control("导出记录按钮框");
    QWidget* stock = control("导出库存按钮框");
    const std::pair<int, std::pair<bool, bool>> cases[] = {
        {0, {false, false}}, {1, {true, false}}, {2, {false, true}}, {3, {false, false}}};
    for (const auto& [page, shown] : cases) {
        SCOPED_TRACE(page);
        tabs->setCurrentIndex(page);
        EXPECT_EQ(delivered->isVisible(), shown.first);
        EXPECT_EQ(stock->isVisible(), shown.second);
    }
}

TEST_F(MainWindowTest, WindowPagesAndInitialState) {
    EXPECT_EQ(window->windowTitle(), Tr(t::kProductTitle));
    EXPECT_EQ(window->pos(), QPoint(50, 50));
    EXPECT_EQ(window->size(), QSize(794, 518));

    auto* tabs = window->findChild<TabControl*>(QStringLiteral("高级选择夹1"));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 6);
    const QString pages[] = {Tr(t::kTabLogin),   Tr(t::kTabDelivered), Tr(t::kTabStock),
                             Tr(t::kTabJournal), Tr(t::kTabStats),     Tr(t::kTabHelp)};
    for (int index = 0; index < 6; ++index) {
        EXPECT_EQ(tabs->pageText(index), pages[index]);
        // Each page covers the whole control, so the form's places are places in the control.
        EXPECT_EQ(tabs->page(index)->mapTo(tabs, QPoint(0, 0)), QPoint(0, 0));
    }
    // 软件帮助 holds the guide.
    auto* guide = tabs->page(5)->findChild<QTextBrowser*>();
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->toPlainText().contains(QStringLiteral("备份与恢复")));

    for (int index = 1; index <= 6; ++index) {
        QWidget* status = control(QStringLiteral("透明标签%1").arg(index).toUtf8().constData());
        ASSERT_NE(status, nullptr);
        EXPECT_FALSE(status->isVisible());
    }
    EXPECT_FALSE(control("编辑框2")->isEnabled());
    EXPECT_FALSE(qobject_cast<QCheckBox*>(control("选择框2"))->isChecked());

    auto* delivery = window->findChild<QTimer*>(QStringLiteral("自动发货时钟"));
    auto* keepAlive = window->findChild<QTimer*>(QStringLiteral("更新Cookie"));
    ASSERT_NE(delivery, nullptr);
    ASSERT_NE(keepAlive, nullptr);
    EXPECT_FALSE(delivery->isActive());
    EXPECT_TRUE(keepAlive->isActive());
    EXPECT_EQ(keepAlive->interval(), 600000);
    EXPECT_EQ(delivery->parent()->objectName(), QStringLiteral("外形框2"));

    auto* watch = qobject_cast<QTreeView*>(control("超级列表框1"));
    ASSERT_EQ(watch->model()->columnCount(), 2);
    EXPECT_EQ(watch->model()->headerData(0, Qt::Horizontal).toString(), Tr(t::kWatchColumnName));
    EXPECT_EQ(watch->model()->headerData(1, Qt::Horizontal).toString(), Tr(t::kWatchColumnState));
    EXPECT_EQ(watch->columnWidth(0), 435);
    EXPECT_EQ(watch->columnWidth(1), 90);
    auto* stock = qobject_cast<QTreeView*>(control("超级列表框2"));
    ASSERT_EQ(stock->model()->columnCount(), 3);
    EXPECT_EQ(stock->columnWidth(0), 200);
    EXPECT_EQ(stock->columnWidth(1), 120);
    EXPECT_EQ(stock->columnWidth(2), 0);
}

// The page keys switch pages from wherever the focus is, a line box, a list, a table or the
// card box, wrap at both ends and step over a disabled page.
TEST_F(MainWindowTest, PageKeysSwitchPagesFromAnyFocusAndWrap) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* tabs = window->findChild<TabControl*>(QStringLiteral("高级选择夹1"));
    ASSERT_NE(tabs, nullptr);
    for (int index = 0; index < tabs->count(); ++index) {
        tabs->setPageEnabled(index, true);
    }
    tabs->setCurrentIndex(0);
    constexpr auto ctrl = Qt::ControlModifier;
    constexpr auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    struct Press {
        const char* focus; // a control on the current page
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int pageAfter;
    };
    const Press presses[] = {
        {"编辑框1", Qt::Key_Tab, ctrl, 1},
        {"高级表格1", Qt::Key_PageDown, ctrl, 2},
        {"编辑框3", Qt::Key_Tab, ctrl, 3},
        {nullptr, Qt::Key_PageDown, ctrl, 4},
        {nullptr, Qt::Key_PageDown, ctrl, 5},
        {nullptr, Qt::Key_PageDown, ctrl, 0},
        {"超级列表框1", Qt::Key_PageUp, ctrl, 5},
        {nullptr, Qt::Key_Backtab, ctrlShift, 4},
        {nullptr, Qt::Key_Backtab, ctrlShift, 3},
        {nullptr, Qt::Key_Backtab, ctrlShift, 2},
        {"超级列表框2", Qt::Key_Backtab, ctrlShift, 1},
        {"高级表格1", Qt::Key_PageUp, ctrl, 0},
        {"编辑框1", Qt::Key_Backtab, ctrlShift, 5},
    };
    auto* cardBox = qobject_cast<QPlainTextEdit*>(control("编辑框3"));
    ASSERT_NE(cardBox, nullptr);
    for (const Press& press : presses) {
        const int before = tabs->currentIndex();
        QWidget* target = press.focus != nullptr ? control(press.focus) : tabs->page(before);
        ASSERT_NE(target, nullptr) << press.focus;
        target->setFocus();
        QTest::keyClick(target, press.key, press.modifiers);
        EXPECT_EQ(tabs->currentIndex(), press.pageAfter)
            << "from page " << before << " with focus on " << (press.focus ? press.focus : "-");
    }
    EXPECT_EQ(cardBox->toPlainText(), QString()); // the card box did not take the Tab itself

    tabs->setPageEnabled(1, false);
    tabs->setCurrentIndex(0);
    QTest::keyClick(control("编辑框1"), Qt::Key_Tab, ctrl);
    EXPECT_EQ(tabs->currentIndex(), 2);
    QTest::keyClick(control("编辑框3"), Qt::Key_PageUp, ctrl);
    EXPECT_EQ(tabs->currentIndex(), 0);
}

// Every text fits its control at the form's sizes: nothing is cut off.
TEST_F(MainWindowTest, TextsFitTheirControls) {
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const QString text = TextOf(widget);
        if (text.isEmpty() || qobject_cast<QLineEdit*>(widget) != nullptr ||
            qobject_cast<QGroupBox*>(widget) != nullptr || widget->objectName() == "标签5") {
            continue;
        }
        SCOPED_TRACE(widget->objectName().toStdString());
        const QFontMetrics metrics(widget->font());
        int room = widget->width();
        if (qobject_cast<QCheckBox*>(widget) != nullptr) {
            room -= 18;
        }
        EXPECT_LE(metrics.horizontalAdvance(text), room);
        EXPECT_LE(metrics.height(), widget->height() + 2);
    }
}

TEST_F(MainWindowTest, LayoutRuleFollowsTheWindowSize) {
    // Every control of the form by its place at the form's size.
    QMap<QWidget*, QRect> form;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        form.insert(widget, widget->geometry());
    }
    for (const QSize size : {QSize(1280, 800), QSize(640, 400), QSize(794, 518)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        QCoreApplication::processEvents();
        EXPECT_EQ(control("图片框1")->geometry(), QRect(0, 0, size.width(), 104));
        EXPECT_EQ(control("高级选择夹1")->geometry(),
                  QRect(0, 104, size.width(), size.height() - 104));
        EXPECT_EQ(control("图片框2")->geometry(),
                  QRect(1, 27, size.width() - 2, size.height() - 104 - 28));
        EXPECT_EQ(control("互联网浏览器1")->geometry(), QRect(-64, -64, 1008, 904));
    }
    // Back at the form's size (and smaller), every other control is exactly where it was.
    for (auto it = form.begin(); it != form.end(); ++it) {
        const QString name = it.key()->objectName();
        if (name == "图片框1" || name == "高级选择夹1" || name == "图片框2" ||
            it.key()->parentWidget() == nullptr || name.isEmpty() ||
            qobject_cast<TabControl*>(it.key()->parentWidget()) != nullptr) {
            continue; // the three rules, and the tab strip's own parts
        }
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(it.key()->geometry(), it.value());
    }

    // Larger: the lists, the grid and the name box grow, the right-hand panels keep to the
    // right edge, the status block keeps to the right end of the header.
    window->resize(1280, 800);
    QCoreApplication::processEvents();
    const int dw = 1280 - 794;
    const int dh = 800 - 518;
    EXPECT_EQ(control("超级列表框1")->geometry(), QRect(1, 1, 549 + dw, 285 + dh));
    EXPECT_EQ(control("编辑框1")->geometry(), QRect(1, 1, 390 + dw, 20));
    EXPECT_EQ(control("外形框4")->geometry(), QRect(478 + dw, 61, 81, 22));
    EXPECT_EQ(control("外形框3")->geometry(), QRect(564 + dw, 61, 223, 155));
    EXPECT_EQ(control("外形框10")->geometry(), QRect(564 + dw, 221, 223, 181));
    EXPECT_EQ(control("外形框8")->geometry(), QRect(477 + dw, 380 + dh, 82, 22));
    EXPECT_EQ(control("高级表格1")->geometry(), QRect(1, 1, 790 + dw, 385 + dh));
    EXPECT_EQ(control("编辑框3")->geometry(), QRect(1, 23, 426 + dw / 2, 287 + dh));
    EXPECT_EQ(control("外形框13")->geometry(), QRect(439 + dw / 2, 34, 353 + dw / 2, 374 + dh));
    EXPECT_EQ(control("透明标签1")->pos(), QPoint(648 + dw, 24));
    EXPECT_EQ(control("导出记录按钮框")->pos(), QPoint(708 + dw, 3));
}

TEST_F(MainWindowTest, ClosingIsAlwaysAllowed) {
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

} // namespace
} // namespace quorvel::app
