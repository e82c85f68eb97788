#include "catalogue/StockCounts.h"

#include "catalogue/SalesBook.h"

#include "data/Tables.h"
#include "text/Texts.h"
#include "ui/QtText.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace quorvel::catalogue {

namespace {

// The chooser's list: the item's name as usual, its count in grey at the right edge.
class CountDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const QString count = index.data(StockCounts::kCountRole).toString();
        if (count.isEmpty()) {
            return;
        }
        painter->save();
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        painter->setPen(selected ? option.palette.highlightedText().color()
                                 : QColor(110, 120, 130));
        painter->drawText(option.rect.adjusted(0, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter,
                          count);
        painter->restore();
    }
};

} // namespace

StockCounts::StockCounts(QTreeView* watchList, QComboBox* chooser, QLabel* chosenCount,
                         data::Tables& tables, QObject* parent)
    : QObject(parent), m_watchList(watchList), m_chooser(chooser), m_chosenCount(chosenCount),
      m_tables(tables) {
    m_chooser->setItemDelegate(new CountDelegate(m_chooser));
}

void StockCounts::Refresh() {
    m_counts = m_tables.CountStockByItem();
    showInWatchList();
    showInChooser();
    ShowChosen();
}

QString StockCounts::countText(const QString& item) const {
    if (!m_counts) {
        return QString();
    }
    const auto found = m_counts->find(ui::ToGbk(item));
    return QString::number(found == m_counts->end() ? 0 : found->second);
}

void StockCounts::SetSales(const SalesBook* sales) {
    m_sales = sales;
    showInWatchList();
}

void StockCounts::showInWatchList() {
    auto* model = qobject_cast<QStandardItemModel*>(m_watchList->model());
    if (model == nullptr) {
        return;
    }
    const int columns = m_sales != nullptr ? kRunwayColumn + 1 : kStockColumn + 1;
    if (model->columnCount() < columns) {
        model->setColumnCount(columns);
        model->setHorizontalHeaderItem(kStockColumn,
                                       new QStandardItem(ui::Tr(text::kWatchColumnStock)));
        // The name column gives up the room of the new ones; all still fit the list.
        m_watchList->header()->resizeSection(kStockColumn, 50);
        if (m_sales != nullptr) {
            model->setHorizontalHeaderItem(kRunwayColumn,
                                           new QStandardItem(ui::Tr(text::kWatchColumnRunway)));
            m_watchList->header()->resizeSection(0, 315);
            m_watchList->header()->resizeSection(kRunwayColumn, 70);
        } else {
            m_watchList->header()->resizeSection(0, 385);
        }
    }
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString item = model->item(row, 0)->text();
        // Long titles are cut by the column: the whole title shows on hovering.
        model->item(row, 0)->setToolTip(item);
        auto* cell = new QStandardItem(countText(item));
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model->setItem(row, kStockColumn, cell);
        if (m_sales != nullptr && m_counts) {
            const auto found = m_counts->find(ui::ToGbk(item));
            const std::int64_t inStock = found == m_counts->end() ? 0 : found->second;
            auto* runway =
                new QStandardItem(RunwayText(m_sales->RunwayOf(ui::ToGbk(item), inStock), false));
            runway->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            model->setItem(row, kRunwayColumn, runway);
        }
    }
}

void StockCounts::showInChooser() {
    for (int index = 0; index < m_chooser->count(); ++index) {
        m_chooser->setItemData(index, countText(m_chooser->itemText(index)), kCountRole);
    }
}

void StockCounts::ShowChosen() {
    const int index = m_chooser->currentIndex();
    QString text = ui::Tr(text::kStockCountHead);
    if (index >= 0) {
        text += countText(m_chooser->itemText(index));
    }
    m_chosenCount->setText(text);
}

} // namespace quorvel::catalogue
