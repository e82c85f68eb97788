#include "app/TabControl.h"

#include <QKeySequence>
#include <QMap>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>

namespace quorvel::app {

namespace {
constexpr int kStripHeight = 26; // the form's page controls start at 27
}

TabControl::TabControl(QWidget* parent)
    : QWidget(parent), m_bar(new QTabBar(this)), m_stack(new QStackedWidget(this)) {
    m_bar->setObjectName(QStringLiteral("tabStrip"));
    m_bar->setDrawBase(false);
    m_bar->setExpanding(false);
    m_bar->setUsesScrollButtons(true);
    connect(m_bar, &QTabBar::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
    connect(m_bar, &QTabBar::currentChanged, this, [this](int current) { showCorner(current); });
    m_bar->raise();
    bindPageKeys();
}

// Ctrl+Tab / Ctrl+PgDn forward, Ctrl+Shift+Tab / Ctrl+PgUp back, as in tabbed desktop programs.
// Window shortcuts reach the control wherever the focus is: the boxes and lists on the pages do
// not claim these keys before shortcuts (Shift+Tab arrives as Backtab, so both forms are bound).
void TabControl::bindPageKeys() {
    const auto bind = [this](QKeyCombination keys, int direction) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, direction] { stepPage(direction); });
    };
    bind(Qt::CTRL | Qt::Key_Tab, +1);
    bind(Qt::CTRL | Qt::Key_PageDown, +1);
    bind(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, -1);
    bind(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, -1);
    bind(Qt::CTRL | Qt::Key_PageUp, -1);
}

void TabControl::stepPage(int direction) {
    const int pages = count();
    for (int step = 1; step < pages; ++step) {
        const int index = ((currentIndex() + direction * step) % pages + pages) % pages;
        if (isPageEnabled(index)) {
            setCurrentIndex(index);
            return;
        }
    }
}

void TabControl::setCornerWidget(int index, QWidget* widget) {
    widget->setParent(this);
    m_corners.append({index, widget});
    placeCorners();
    showCorner(currentIndex());
}

// A page's corner widgets from the right end leftwards, in the order they were given.
void TabControl::placeCorners() {
    QMap<int, int> right;
    for (const auto& [index, widget] : m_corners) {
        const int end = right.value(index, width() - 4);
        widget->move(end - widget->width(), (kStripHeight - widget->height()) / 2 + 1);
        right[index] = end - widget->width() - 4;
    }
}

void TabControl::showCorner(int current) {
    for (const auto& [index, widget] : m_corners) {
        widget->setVisible(index == current);
        widget->raise();
    }
}

int TabControl::addPage(QWidget* page, const QString& text) {
    const int index = m_stack->addWidget(page);
    m_bar->addTab(text);
    return index;
}

QWidget* TabControl::page(int index) const {
    return m_stack->widget(index);
}
int TabControl::count() const {
    return m_stack->count();
}
QString TabControl::pageText(int index) const {
    return m_bar->tabText(index);
}
void TabControl::setPageText(int index, const QString& text) {
    m_bar->setTabText(index, text);
}
bool TabControl::isPageEnabled(int index) const {
    return m_bar->isTabEnabled(index);
}
void TabControl::setPageEnabled(int index, bool enabled) {
    m_bar->setTabEnabled(index, enabled);
}
int TabControl::currentIndex() const {
    return m_bar->currentIndex();
}
void TabControl::setCurrentIndex(int index) {
    m_bar->setCurrentIndex(index);
}

void TabControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_stack->setGeometry(0, 0, width(), height());
    m_bar->setGeometry(0, 0, width(), kStripHeight);
    m_bar->raise();
    placeCorners();
    showCorner(currentIndex());
}

} // namespace quorvel::app
