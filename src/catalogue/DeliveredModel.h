// The rows of the delivered grid: every record of 已发卡密 as last loaded, newest first, each
// value shown exactly as stored, optionally narrowed to the records that match a search. Cells
// become QString only when the view asks, and a row is only an index into the records, so years
// of records cost one vector and no object per cell; a search is one pass over the records.
// Read-only.
#pragma once

#include "data/Records.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::catalogue {

class DeliveredModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    static constexpr int kColumnCount = 8;

    using QAbstractTableModel::QAbstractTableModel;

    void SetHeader(QStringList header);
    // Every record, in file order (the oldest first).
    void Reset(std::vector<data::DeliveredRecord> records);
    // Records appended to the table since: they come in at the top.
    void Append(std::vector<data::DeliveredRecord> records);
    // Shows only the records whose order number, buyer, item or card number holds the GBK text
    // (ASCII letters ignoring case); an empty text shows every record.
    void SetSearch(std::string gbkText);
    const std::string& Search() const { return m_search; }

    const std::vector<data::DeliveredRecord>& Records() const { return m_records; }
    // The record shown in a row.
    const data::DeliveredRecord& RecordAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    bool matches(const data::DeliveredRecord& record) const;
    std::size_t recordIndex(int row) const;

    QStringList m_header;
    std::vector<data::DeliveredRecord> m_records;
    std::string m_search;
    // With a search: the indices of the matching records, ascending (row 0 is the last).
    std::optional<std::vector<std::uint32_t>> m_matches;
};

} // namespace quorvel::catalogue
