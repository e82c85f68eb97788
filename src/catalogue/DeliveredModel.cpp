#include "catalogue/DeliveredModel.h"

#include "text/Gbk.h"
#include "ui/QtText.h"

#include <string>
#include <utility>

namespace quorvel::catalogue {
namespace {

const std::string& field(const data::DeliveredRecord& record, int column) {
    switch (column) {
    case 0:
        return record.itemName;
    case 1:
        return record.orderNumber;
    case 2:
        return record.buyerNick;
    case 3:
        return record.quantity;
    case 4:
        return record.cardNumber;
    case 5:
        return record.cardPassword;
    case 6:
        return record.remark;
    default:
        return record.deliveredAt;
    }
}

} // namespace

void DeliveredModel::SetHeader(QStringList header) {
    m_header = std::move(header);
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

void DeliveredModel::Reset(std::vector<data::DeliveredRecord> records) {
    beginResetModel();
    m_records = std::move(records);
    if (m_matches) {
        m_matches->clear();
        for (std::size_t i = 0; i < m_records.size(); ++i) {
            if (matches(m_records[i])) {
                m_matches->push_back(static_cast<std::uint32_t>(i));
            }
        }
    }
    endResetModel();
}

void DeliveredModel::Append(std::vector<data::DeliveredRecord> records) {
    if (records.empty()) {
        return;
    }
    const std::size_t first = m_records.size();
    std::vector<std::uint32_t> shown;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!m_matches || matches(records[i])) {
            shown.push_back(static_cast<std::uint32_t>(first + i));
        }
    }
    if (shown.empty()) {
        m_records.insert(m_records.end(), std::make_move_iterator(records.begin()),
                         std::make_move_iterator(records.end()));
        return;
    }
    // Newest first: the new rows are inserted above the ones shown, so a selection and the
    // scroll position stay on the records they were on.
    beginInsertRows({}, 0, static_cast<int>(shown.size()) - 1);
    m_records.insert(m_records.end(), std::make_move_iterator(records.begin()),
                     std::make_move_iterator(records.end()));
    if (m_matches) {
        m_matches->insert(m_matches->end(), shown.begin(), shown.end());
    }
    endInsertRows();
}

void DeliveredModel::SetSearch(std::string gbkText) {
    if (gbkText == m_search) {
        return;
    }
    beginResetModel();
    m_search = std::move(gbkText);
    if (m_search.empty()) {
        m_matches.reset();
    } else {
        m_matches.emplace();
        for (std::size_t i = 0; i < m_records.size(); ++i) {
            if (matches(m_records[i])) {
                m_matches->push_back(static_cast<std::uint32_t>(i));
            }
        }
    }
    endResetModel();
}

bool DeliveredModel::matches(const data::DeliveredRecord& r) const {
    return text::ContainsNoCase(r.orderNumber, m_search) ||
           text::ContainsNoCase(r.buyerNick, m_search) ||
           text::ContainsNoCase(r.itemName, m_search) ||
           text::ContainsNoCase(r.cardNumber, m_search);
}

std::size_t DeliveredModel::recordIndex(int row) const {
    const auto r = static_cast<std::size_t>(row);
    return m_matches ? (*m_matches)[m_matches->size() - 1 - r] : m_records.size() - 1 - r;
}

const data::DeliveredRecord& DeliveredModel::RecordAt(int row) const {
    return m_records[recordIndex(row)];
}

int DeliveredModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    return static_cast<int>(m_matches ? m_matches->size() : m_records.size());
}

int DeliveredModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant DeliveredModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return ui::FromGbk(field(RecordAt(index.row()), index.column()));
    }
    // Long titles and keys are cut by their columns: the whole text shows on hovering.
    if (role == Qt::ToolTipRole) {
        const std::string& value = field(RecordAt(index.row()), index.column());
        return value.size() > 16 ? QVariant(ui::FromGbk(value)) : QVariant();
    }
    return {};
}

QVariant DeliveredModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Vertical) {
        return section >= 0 && section < rowCount()
                   ? QVariant(static_cast<qulonglong>(recordIndex(section) + 1)) // record number
                   : QVariant();
    }
    return section >= 0 && section < m_header.size() ? QVariant(m_header[section]) : QVariant();
}

Qt::ItemFlags DeliveredModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace quorvel::catalogue
