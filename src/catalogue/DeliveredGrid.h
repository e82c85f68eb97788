// Page "已发卡密": the grid of every delivered card key, newest first, with a search over order
// number, buyer, item and card number. Nothing done in the grid is written back.
#pragma once

#include "data/Records.h"

#include <QObject>

#include <cstdint>
#include <vector>

class QLabel;
class QLineEdit;
class QTableView;

namespace quorvel::data {
class Tables;
}

namespace quorvel::catalogue {

class DeliveredModel;

class DeliveredGrid : public QObject {
    Q_OBJECT
  public:
    // search and count may be null (no search box).
    DeliveredGrid(QTableView* grid, QLineEdit* search, QLabel* count, data::Tables& tables,
                  QObject* parent);

    // The header row of the eight field names and the column widths.
    void SetUpDeliveredGrid();
    // Brings the rows up to 已发卡密: reads only the records added since the last load (the
    // table only grows), all of them when it changed otherwise; a table that cannot be opened
    // leaves the grid as it was.
    void LoadDeliveredGrid();
    // Narrows the rows to the records holding the text (see DeliveredModel::SetSearch).
    void Search(const QString& text);

    const std::vector<data::DeliveredRecord>& Records() const;
    DeliveredModel& Model() { return *m_model; }

  signals:
    // The records changed (a load that found something new).
    void recordsChanged();

  private:
    void showCount();

    QTableView* m_grid;
    QLineEdit* m_search;
    QLabel* m_count;
    data::Tables& m_tables;
    DeliveredModel* m_model;
    std::int64_t m_lastId = 0; // id of the last record held
};

} // namespace quorvel::catalogue
