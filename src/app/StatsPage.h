// Page "经营统计": today, this week and this month in figures; orders, keys and turnover per day
// for the last 30 days as a chart, for the whole shop or one item; each item's rate and days of
// stock left. Everything is read from the shop's figures (SalesBook), counted from the records.
//
// UI thread only.
#pragma once

#include <QObject>

class QChartView;
class QComboBox;
class QLabel;
class QTreeWidget;
class QWidget;

namespace quorvel::catalogue {
class SalesBook;
}
namespace quorvel::data {
class Tables;
}

namespace quorvel::app {

class StatsPage : public QObject {
    Q_OBJECT
  public:
    static constexpr int kDays = 30;

    // REQUIRES: page, sales and tables outlive this object.
    StatsPage(QWidget* page, const catalogue::SalesBook& sales, data::Tables& tables,
              QObject* parent);

    // Reads the figures again (the page's item list, the chart, the note, the items' table).
    void Reload();

    // What the page shows, for the tests: the figures of today, this week and this month.
    QString PeriodText(int period) const;
    QString NoteText() const;
    QTreeWidget* Items() const { return m_items; }
    QComboBox* ItemChooser() const { return m_item; }
    QChartView* Chart() const { return m_chart; }

  private:
    void build(QWidget* page);
    void showChart();

    const catalogue::SalesBook& m_sales;
    data::Tables& m_tables;
    QLabel* m_periods[3] = {};
    QComboBox* m_item = nullptr;
    QChartView* m_chart = nullptr;
    QLabel* m_note = nullptr;
    QTreeWidget* m_items = nullptr;
};

} // namespace quorvel::app
