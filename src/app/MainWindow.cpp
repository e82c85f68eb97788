#include "app/MainWindow.h"

#include "app/FormWidgets.h"
#include "app/TabControl.h"
#include "browser/LoginBrowser.h"
#include "text/Texts.h"
#include "ui/QtText.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace quorvel::app {

namespace t = quorvel::text;
using ui::Tr;

namespace {

constexpr int kKeepAlivePeriodMs = 600000;

const char* const kStyle = R"(
QWidget[role="page"] { background: #f4f7fb; }
QFrame[role="header"] {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2f6aa6, stop:1 #24578c);
}
QLabel[role="title"] { color: white; font-size: 30px; font-weight: bold; }
QLabel[role="status"] { color: white; }
QFrame[role="box"] { border: 1px solid #9fb6d2; background: white; }
QFrame[role="panel"] { border: 1px solid #9fb6d2; background: rgb(234, 240, 247); }
QFrame[role="panelHeader"] {
    border: none;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4f86c1, stop:1 #3a6ea6);
}
QLabel[role="panelHeader"] { color: white; font-weight: bold; }
QFrame[role="box"] QLineEdit, QFrame[role="box"] QTreeView, QFrame[role="box"] QTableView {
    border: none;
}
QFrame[role="box"] QPushButton, QFrame[role="panel"] QFrame[role="box"] QPushButton {
    border: none; color: #17375e;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #d9e5f2);
}
QFrame[role="box"] QPushButton:hover { background: #e6eef8; }
QFrame[role="box"] QPushButton:pressed { background: #c6d7ea; }
QFrame[role="panel"] QLineEdit {
    border: 1px solid #9fb6d2; background: white; padding: 0px 2px;
}
QLineEdit:disabled { background: #eef1f5; color: #8a96a3; }
QFrame[role="panel"] QLineEdit:disabled { background: #dde3ea; border-color: #c3ccd6; color: #8a96a3; }
QGroupBox { border: 1px solid #b7c8dc; margin-top: 8px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0px 2px; color: #17375e; }
QLabel#deliveryStatus { color: #17375e; }
QLabel[role="warning"] { color: #d01010; }
QHeaderView::section {
    background: #dbe6f2; color: #17375e; border: none; border-right: 1px solid #b7c8dc;
    border-bottom: 1px solid #b7c8dc; padding: 2px 4px;
}
QTabBar::tab {
    background: #dbe6f2; color: #17375e; border: 1px solid #9fb6d2; border-bottom: none;
    padding: 4px 10px; margin-right: 2px; margin-top: 2px;
}
QTabBar::tab:selected { background: #f4f7fb; margin-top: 0px; color: #0d2b52; }
QCheckBox[compact="true"]::indicator { width: 11px; height: 11px; }
QTabBar::tab:disabled { color: #8a96a3; }
)";

QString Name(const char* utf8) {
    return QString::fromUtf8(utf8);
}

template <class Widget>
Widget* Place(QWidget* parent, const char* name, int x, int y, int width, int height) {
    auto* widget = new Widget(parent);
    widget->setObjectName(Name(name));
    widget->setGeometry(x, y, width, height);
    return widget;
}

QFrame* Frame(QWidget* parent, const char* name, int x, int y, int width, int height,
              const char* role = "box") {
    auto* frame = Place<QFrame>(parent, name, x, y, width, height);
    frame->setProperty("role", role);
    return frame;
}

QLabel* Label(QWidget* parent, const char* name, int x, int y, int width, int height,
              const QString& text) {
    auto* label = Place<QLabel>(parent, name, x, y, width, height);
    label->setText(text);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QPushButton* Button(QWidget* frame, const char* name, int x, int y, const QString& text) {
    auto* button = Place<QPushButton>(frame, name, x, y, 79, 20);
    button->setText(text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A header strip of a panel: frame 外形框N across the top with its caption label.
void PanelHeader(QWidget* panel, const char* frameName, const char* labelName, int width,
                 const QString& text) {
    QFrame* strip = Frame(panel, frameName, 0, 0, width, 22, "panelHeader");
    QLabel* caption = Label(strip, labelName, 0, 0, width, 22, text);
    caption->setProperty("role", "panelHeader");
}

// The columns of a list view as the form gives them, until the pages set their own models.
void Columns(QTreeView* view, const QStringList& titles, const QList<int>& widths) {
    auto* model = new QStandardItemModel(0, static_cast<int>(titles.size()), view);
    model->setHorizontalHeaderLabels(titles);
    view->setModel(model);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->header()->setStretchLastSection(false);
    for (int column = 0; column < widths.size(); ++column) {
        view->setColumnWidth(column, widths[column]);
    }
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(Tr(t::kProductTitle));
    QFont base(QStringLiteral("Noto Sans CJK SC"));
    base.setPixelSize(12);
    setFont(base);
    setStyleSheet(QString::fromLatin1(kStyle));

    buildHeader();
    m_controls.tabs = Place<TabControl>(this, "高级选择夹1", 0, 104, 794, 414);
    // Pages 3 and 4, "发货日志" and "经营统计", are built by their own page objects
    // (JournalPage, StatsPage).
    const char* const pageNames[] = {"page0", "page1", "page2", "page3", "page4", "page5"};
    const QString pageTexts[] = {Tr(t::kTabLogin),   Tr(t::kTabDelivered), Tr(t::kTabStock),
                                 Tr(t::kTabJournal), Tr(t::kTabStats),     Tr(t::kTabHelp)};
    for (int index = 0; index < 6; ++index) {
        auto* page = new QWidget(m_controls.tabs);
        page->setObjectName(Name(pageNames[index]));
        page->setProperty("role", "page");
        page->setAttribute(Qt::WA_StyledBackground);
        m_controls.tabs->addPage(page, pageTexts[index]);
    }
    buildLoginPage(m_controls.tabs->page(0));
    buildDeliveredPage(m_controls.tabs->page(1));
    buildStockPage(m_controls.tabs->page(2));
    m_controls.statsPage = m_controls.tabs->page(kStatsPage);
    buildHelpPage(m_controls.tabs->page(kHelpPage));
    buildSearch();

    for (auto* widget : findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(widget) != nullptr || qobject_cast<QAbstractButton*>(widget)) {
            if (widget != m_controls.title) {
                widget->ensurePolished();
                FitTextToWidth(widget);
            }
        }
    }
    // Enter in 商品名称 adds the item, as the button does.
    connect(m_controls.catalogue.nameEntry, &QLineEdit::returnPressed,
            m_controls.catalogue.addButton, &QPushButton::click);
    anchorControls();
    move(kLeft, kTop);
    resize(kClientWidth, kClientHeight);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildHeader() {
    QFrame* band = Frame(this, "图片框1", 0, 0, 808, 104, "header");
    m_controls.headerBand = band;
    m_controls.title = Label(band, "标签12", 32, 16, 272, 56, Tr(t::kProductTitle));
    m_controls.title->setProperty("role", "title");
    struct Status {
        const char* name;
        int x, y;
        const t::FixedText& text;
    };
    const Status status[] = {
        {"透明标签1", 648, 24, t::kStatusRunTime},
        {"透明标签2", 712, 24, t::kStatusRunTimeValue},
        {"透明标签3", 648, 48, t::kStatusDelivered},
        {"透明标签4", 712, 48, t::kStatusDeliveredValue},
        {"透明标签5", 648, 72, t::kStatusTurnover},
        {"透明标签6", 712, 72, t::kStatusTurnoverValue},
    };
    for (int index = 0; index < 6; ++index) {
        const Status& entry = status[index];
        QLabel* label = Label(band, entry.name, entry.x, entry.y, 64, 24, Tr(entry.text));
        label->setProperty("role", "status");
        label->setAttribute(Qt::WA_TranslucentBackground);
        // Nothing in the program keeps these figures: the block stays hidden.
        label->hide();
        m_controls.statusBlock[index] = label;
    }
}

void MainWindow::buildLoginPage(QWidget* page) {
    auto& c = m_controls.catalogue;
    Label(page, "标签2", 8, 34, 551, 22, Tr(t::kNameNotice));
    Label(Frame(page, "外形框6", 8, 61, 74, 22), "标签3", 1, 1, 72, 20, Tr(t::kNameLabel))
        ->setAlignment(Qt::AlignCenter);
    c.nameEntry =
        Place<QLineEdit>(Frame(page, "外形框5", 81, 61, 392, 22), "编辑框1", 1, 1, 390, 20);
    c.nameEntry->setText(Tr(t::kNameHint));
    c.addButton =
        Button(Frame(page, "外形框4", 478, 61, 81, 22), "超级按钮1", 1, 1, Tr(t::kAddToListButton));

    QFrame* listFrame = Frame(page, "外形框2", 8, 88, 551, 287);
    c.watchList = Place<QTreeView>(listFrame, "超级列表框1", 1, 1, 549, 285);
    Columns(c.watchList, {Tr(t::kWatchColumnName), Tr(t::kWatchColumnState)}, {435, 90});
    c.watchList->setSelectionMode(QAbstractItemView::SingleSelection);

    m_controls.deliveryTimer = new QTimer(listFrame);
    m_controls.deliveryTimer->setObjectName(Name("自动发货时钟"));
    m_controls.keepAliveTimer = new QTimer(listFrame);
    m_controls.keepAliveTimer->setObjectName(Name("更新Cookie"));
    m_controls.keepAliveTimer->start(kKeepAlivePeriodMs);

    c.renameButton =
        Button(Frame(page, "外形框7", 388, 380, 82, 22), "超级按钮2", 2, 1, Tr(t::kRenameButton));
    c.deleteButton = Button(Frame(page, "外形框8", 477, 380, 82, 22), "超级按钮3", 1, 1,
                            Tr(t::kDeleteItemButton));
    Label(page, "标签1", 1, 381, 383, 22, Tr(t::kWelcomeLabel));

    buildItemPanel(page);
    buildDeliveryPanel(page);

    // Placed below the page by the form; the first layout brings it over the page.
    m_controls.browserBox = Place<QWidget>(page, "图片框2", 1, 1000, 792, 380);
    m_controls.browser = new web::LoginBrowser(m_controls.browserBox);
    m_controls.browser->setObjectName(Name("互联网浏览器1"));
    m_controls.browser->setGeometry(-64, -64, 1008, 904);
}

void MainWindow::buildItemPanel(QWidget* page) {
    auto& c = m_controls.catalogue;
    QFrame* panel = Frame(page, "外形框3", 564, 61, 223, 155, "panel");
    m_controls.itemPanel = panel;
    PanelHeader(panel, "外形框9", "标签6", 223, Tr(t::kItemPanelHeader));
    auto* captions = new PitchedLabel(Tr(t::kItemPanelLabels), panel);
    captions->setObjectName(Name("标签5"));
    captions->setGeometry(10, 39, 60, 92);
    c.noteEdit = Place<QLineEdit>(panel, "宝贝备注", 72, 37, 148, 20);
    c.limitEdit = Place<QLineEdit>(panel, "限拍数量", 72, 73, 36, 20);
    c.needsCardsCheck = Place<QCheckBox>(panel, "选择框1", 74, 111, 16, 13);
    // The form's box is smaller than the style's usual indicator.
    c.needsCardsCheck->setProperty("compact", true);
    // Off by default: a key already delivered never goes to a second buyer.
    c.sharedKeysCheck = Place<QCheckBox>(panel, "选择框3", 10, 131, 205, 20);
    c.sharedKeysCheck->setText(Tr(t::kSharedKeysCheck));
    // Beside 限拍数量: the item's own low-stock level (empty: the shop's).
    Label(panel, "标签16", 114, 73, 60, 20, Tr(t::kItemLevelLabel));
    c.itemLevelEdit = Place<QLineEdit>(panel, "库存提醒", 176, 73, 36, 20);
    c.itemLevelEdit->setToolTip(Tr(t::kItemLevelHint));
}

void MainWindow::buildDeliveryPanel(QWidget* page) {
    QFrame* panel = Frame(page, "外形框10", 564, 221, 223, 181, "panel");
    PanelHeader(panel, "外形框11", "标签4", 223, Tr(t::kDeliveryPanelHeader));
    // Drawn tighter than the original form, so the status box has room for the pass lines.
    Label(panel, "标签7", 10, 26, 104, 22, Tr(t::kIntervalLabel));
    m_controls.intervalEdit = Place<QLineEdit>(panel, "编辑框2", 116, 27, 48, 20);
    m_controls.intervalEdit->setEnabled(false);
    m_controls.autoDeliveryCheck = Place<QCheckBox>(panel, "选择框2", 10, 49, 146, 22);
    m_controls.autoDeliveryCheck->setText(Tr(t::kAutoDeliveryCheck));
    m_controls.statusGroup = Place<QGroupBox>(panel, "分组框1", 4, 71, 216, 84);
    m_controls.statusGroup->setTitle(Tr(t::kStatusGroup));
    m_controls.deliveryStatus =
        Label(m_controls.statusGroup, "标签8", 11, 14, 197, 18, Tr(t::kDeliveryOff));
    m_controls.applyButton =
        Button(Frame(panel, "外形框12", 136, 157, 82, 22), "超级按钮4", 2, 1, Tr(t::kApplyButton));
    buildPassLines(panel);
}

// Under the interval status: the last pass and, in red, what is wrong; beside "设置" the
// button to the alert settings.
void MainWindow::buildPassLines(QWidget* panel) {
    m_controls.passStatus = Label(m_controls.statusGroup, "标签13", 11, 32, 197, 32, QString());
    m_controls.passStatus->setWordWrap(true);
    m_controls.passStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_controls.warningLine = Label(m_controls.statusGroup, "标签14", 11, 64, 197, 16, QString());
    m_controls.warningLine->setProperty("role", "warning");
    m_controls.alertSettingsButton = Button(Frame(panel, "外形框22", 4, 157, 82, 22), "超级按钮10",
                                            2, 1, Tr(t::kAlertSettingsButton));
}

void MainWindow::buildDeliveredPage(QWidget* page) {
    QFrame* frame = Frame(page, "外形框1", 1, 27, 792, 388);
    m_controls.catalogue.deliveredGrid = Place<QTableView>(frame, "高级表格1", 1, 1, 790, 385);
    // The grid fills its page: its export sits in the free end of the tab strip.
    QFrame* corner = Frame(m_controls.tabs, "导出记录按钮框", 0, 0, 82, 22);
    m_controls.catalogue.exportDeliveredButton =
        Button(corner, "导出记录按钮", 2, 1, Tr(t::kExportButton));
    m_controls.tabs->setCornerWidget(1, corner);
}

void MainWindow::buildStockPage(QWidget* page) {
    auto& c = m_controls.catalogue;
    Label(page, "标签9", 9, 35, 56, 24, Tr(t::kChooserLabel));
    // The chooser leaves room for the chosen item's count beside it.
    c.itemChooser = Place<QComboBox>(page, "组合框1", 65, 38, 289, 20);
    c.stockCount = Label(page, "标签15", 360, 36, 74, 24, Tr(t::kStockCountHead));

    QFrame* entry = Frame(page, "外形框17", 5, 67, 429, 341, "panel");
    PanelHeader(entry, "外形框19", "标签11", 429, Tr(t::kEntryPanelHeader));
    c.cardEntry = Place<QPlainTextEdit>(entry, "编辑框3", 1, 23, 426, 287);
    c.addStockButton = Button(Frame(entry, "外形框21", 340, 313, 82, 22), "超级按钮8", 2, 1,
                              Tr(t::kAddStockButton));
    c.importButton = Button(Frame(entry, "导入按钮框", 232, 313, 102, 22), "导入按钮", 2, 1,
                            Tr(t::kImportFileButton));
    c.importButton->resize(99, 20);

    QFrame* stock = Frame(page, "外形框13", 439, 34, 353, 374, "panel");
    PanelHeader(stock, "外形框20", "标签10", 353, Tr(t::kStockPanelHeader));
    c.stockList = Place<QTreeView>(stock, "超级列表框2", 1, 22, 351, 320);
    Columns(c.stockList,
            {Tr(t::kStockColumnNumber), Tr(t::kStockColumnPassword), Tr(t::kStockColumnId)},
            {200, 120, 0});
    c.stockList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    c.deleteStockButton = Button(Frame(stock, "外形框18", 52, 346, 82, 22), "超级按钮9", 2, 1,
                                 Tr(t::kDeleteStockButton));
    c.editNumberButton = Button(Frame(stock, "外形框15", 141, 347, 82, 22), "超级按钮6", 2, 1,
                                Tr(t::kEditNumberButton));
    c.editPasswordButton = Button(Frame(stock, "外形框16", 230, 347, 82, 22), "超级按钮7", 2, 1,
                                  Tr(t::kEditPasswordButton));
    QFrame* corner = Frame(m_controls.tabs, "导出库存按钮框", 0, 0, 82, 22);
    c.exportStockButton = Button(corner, "导出库存按钮", 2, 1, Tr(t::kExportButton));
    m_controls.tabs->setCornerWidget(2, corner);
}

void MainWindow::buildHelpPage(QWidget* page) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(8, 32, 8, 8); // below the tab strip
    auto* guide = new QTextBrowser(page);
    guide->setObjectName(Name("帮助文本"));
    guide->setHtml(Tr(t::kHelpGuide));
    guide->setOpenLinks(false);
    column->addWidget(guide);
}

// The search of 已发卡密 sits in the free end of the tab strip, left of the export, with the
// count of records found inside the box's right end.
void MainWindow::buildSearch() {
    auto& c = m_controls.catalogue;
    QFrame* frame = Frame(m_controls.tabs, "搜索框框", 0, 0, 172, 22);
    c.deliveredSearch = Place<QLineEdit>(frame, "搜索框", 1, 1, 170, 20);
    // Left of the box's clear button.
    c.deliveredSearchCount = Place<QLabel>(c.deliveredSearch, "搜索结果", 92, 0, 54, 20);
    c.deliveredSearchCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    c.deliveredSearchCount->setStyleSheet(QStringLiteral("color: #8a96a3;"));
    c.deliveredSearchCount->setAttribute(Qt::WA_TransparentForMouseEvents);
    c.deliveredSearch->setTextMargins(0, 0, 58, 0);
    m_controls.tabs->setCornerWidget(1, frame);
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, &MainWindow::focusSearch);
}

void MainWindow::focusSearch() {
    TabControl* tabs = m_controls.tabs;
    if (!tabs->isPageEnabled(1)) {
        return; // the records are there only after login
    }
    tabs->setCurrentIndex(1);
    m_controls.catalogue.deliveredSearch->setFocus(Qt::ShortcutFocusReason);
    m_controls.catalogue.deliveredSearch->selectAll();
}

// The controls that grow or move with the window, by their names in the form (a page object's
// controls too: their names are found when they exist). Factors in halves of the growth.
void MainWindow::anchorControls() {
    struct Rule {
        const char* name;
        int moveX, moveY, growX, growY;
    };
    static const Rule rules[] = {
        // the status block keeps to the right end of the header
        {"透明标签1", 2, 0, 0, 0},
        {"透明标签2", 2, 0, 0, 0},
        {"透明标签3", 2, 0, 0, 0},
        {"透明标签4", 2, 0, 0, 0},
        {"透明标签5", 2, 0, 0, 0},
        {"透明标签6", 2, 0, 0, 0},
        // 店铺发货设置: the name box and the list grow, the panels keep to the right edge
        {"外形框5", 0, 0, 2, 0},
        {"编辑框1", 0, 0, 2, 0},
        {"外形框4", 2, 0, 0, 0},
        {"外形框2", 0, 0, 2, 2},
        {"超级列表框1", 0, 0, 2, 2},
        {"外形框7", 2, 2, 0, 0},
        {"外形框8", 2, 2, 0, 0},
        {"标签1", 0, 2, 0, 0},
        {"外形框3", 2, 0, 0, 0},
        {"外形框10", 2, 0, 0, 0},
        // 已发卡密: the grid fills the page
        {"外形框1", 0, 0, 2, 2},
        {"高级表格1", 0, 0, 2, 2},
        // 卡密管理: the entry box and the stock list share the growth
        {"组合框1", 0, 0, 1, 0},
        {"标签15", 1, 0, 0, 0},
        {"外形框17", 0, 0, 1, 2},
        {"外形框19", 0, 0, 1, 0},
        {"标签11", 0, 0, 1, 0},
        {"编辑框3", 0, 0, 1, 2},
        {"外形框21", 1, 2, 0, 0},
        {"导入按钮框", 1, 2, 0, 0},
        {"外形框13", 1, 0, 1, 2},
        {"外形框20", 0, 0, 1, 0},
        {"标签10", 0, 0, 1, 0},
        {"超级列表框2", 0, 0, 1, 2},
        {"外形框18", 0, 2, 0, 0},
        {"外形框15", 0, 2, 0, 0},
        {"外形框16", 0, 2, 0, 0},
        // 发货日志: the list grows, its buttons keep to the bottom right
        {"标签21", 0, 0, 2, 0},
        {"外形框30", 0, 0, 2, 2},
        {"超级列表框3", 0, 0, 2, 2},
        {"外形框31", 2, 2, 0, 0},
        {"外形框32", 2, 2, 0, 0},
        {"外形框33", 2, 2, 0, 0},
        {"外形框34", 2, 2, 0, 0},
        {"外形框35", 2, 2, 0, 0},
        {"外形框36", 2, 2, 0, 0},
    };
    for (const Rule& rule : rules) {
        auto* widget = findChild<QWidget*>(Name(rule.name));
        const bool known = std::any_of(m_anchors.begin(), m_anchors.end(),
                                       [&](const Anchor& a) { return a.widget == widget; });
        if (widget == nullptr || known) {
            continue;
        }
        // Not yet laid out: its geometry is still the form's.
        m_anchors.push_back(
            {widget, widget->geometry(), rule.moveX, rule.moveY, rule.growX, rule.growY});
    }
}

void MainWindow::applyLayout() {
    QWidget* band = m_controls.headerBand;
    band->setGeometry(0, 0, width(), band->height());
    TabControl* tabs = m_controls.tabs;
    tabs->setGeometry(0, band->height(), width(), height() - band->height());
    m_controls.browserBox->setGeometry(1, 27, tabs->width() - 2, tabs->height() - 28);

    const int dw = std::max(0, width() - kClientWidth);
    const int dh = std::max(0, height() - kClientHeight);
    for (const Anchor& a : m_anchors) {
        if (a.widget.isNull()) {
            continue; // a page object's control that is gone
        }
        const QPoint place = a.form.topLeft() + QPoint(dw * a.moveX / 2, dh * a.moveY / 2);
        if (a.growX == 0 && a.growY == 0) {
            a.widget->move(place); // its width may be its own (the status values)
        } else {
            a.widget->setGeometry(
                QRect(place, a.form.size() + QSize(dw * a.growX / 2, dh * a.growY / 2)));
        }
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
}

} // namespace quorvel::app
