// The keys in stock per item where the seller looks for them: a 库存 column in the watch list,
// each item's count in the item chooser's list, and the chosen item's count beside the chooser.
// One grouped count query per refresh, never one query per item.
//
// UI thread only.
#pragma once

#include <QObject>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QTreeView;

namespace quorvel::data {
class Tables;
}

namespace quorvel::catalogue {

class SalesBook;

class StockCounts : public QObject {
    Q_OBJECT
  public:
    static constexpr int kCountRole = Qt::UserRole + 1; // chooser entries: the count's text
    static constexpr int kStockColumn = 2;              // of the watch list
    static constexpr int kRunwayColumn = 3;             // days of stock left, with sales figures

    // REQUIRES: tables outlives this object; the widgets are the window's.
    StockCounts(QTreeView* watchList, QComboBox* chooser, QLabel* chosenCount, data::Tables& tables,
                QObject* parent);

    // Counts the stock once and shows it everywhere.
    void Refresh();
    // The chosen item's count beside the chooser, from the last refresh.
    void ShowChosen();
    // With figures, the watch list also shows how many days each item's stock lasts.
    void SetSales(const SalesBook* sales);
    // The counts of the last refresh; nullopt when the stock could not be counted.
    const std::optional<std::map<std::string, std::int64_t>>& Counts() const { return m_counts; }

  private:
    QString countText(const QString& item) const;
    void showInWatchList();
    void showInChooser();

    QTreeView* m_watchList;
    QComboBox* m_chooser;
    QLabel* m_chosenCount;
    data::Tables& m_tables;
    const SalesBook* m_sales = nullptr;
    std::optional<std::map<std::string, std::int64_t>> m_counts; // nullopt: not countable
};

} // namespace quorvel::catalogue
