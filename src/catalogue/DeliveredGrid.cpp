#include "catalogue/DeliveredGrid.h"

#include "catalogue/DeliveredModel.h"
#include "data/Tables.h"
#include "text/Texts.h"
#include "ui/QtText.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include <array>

namespace quorvel::catalogue {
namespace {

constexpr std::array<int, DeliveredModel::kColumnCount> kWidths{140, 200, 90,  90,
                                                                200, 200, 200, 200};

} // namespace

DeliveredGrid::DeliveredGrid(QTableView* grid, QLineEdit* search, QLabel* count,
                             data::Tables& tables, QObject* parent)
    : QObject(parent), m_grid(grid), m_search(search), m_count(count), m_tables(tables),
      m_model(new DeliveredModel(this)) {
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSortingEnabled(false);
    // Fixed row heights: the view never measures rows, however many records there are.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row 0 of the grid is its header row; rows carry no numbers of their own.
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(false);
    if (m_search != nullptr) {
        m_search->setPlaceholderText(ui::Tr(text::kSearchHint));
        m_search->setClearButtonEnabled(true);
        connect(m_search, &QLineEdit::textChanged, this, &DeliveredGrid::Search);
    }
}

void DeliveredGrid::SetUpDeliveredGrid() {
    m_model->SetHeader({ui::Tr(text::kFieldItemName), ui::Tr(text::kFieldOrderNumber),
                        ui::Tr(text::kFieldBuyerNick), ui::Tr(text::kFieldQuantity),
                        ui::Tr(text::kFieldSentCardNumber), ui::Tr(text::kFieldSentCardPassword),
                        ui::Tr(text::kFieldSentRemark), ui::Tr(text::kFieldDeliveredAt)});
    for (int column = 0; column < DeliveredModel::kColumnCount; ++column) {
        m_grid->setColumnWidth(column, kWidths[static_cast<size_t>(column)]);
    }
}

void DeliveredGrid::LoadDeliveredGrid() {
    std::optional<data::DeliveredTail> tail =
        m_tables.ReadDeliveredRecordsAfter(m_lastId, m_model->Records().size());
    if (!tail) {
        return;
    }
    m_lastId = tail->lastId;
    if (tail->whole) {
        m_model->Reset(std::move(tail->records));
    } else if (!tail->records.empty()) {
        m_model->Append(std::move(tail->records));
    } else {
        return;
    }
    showCount();
    emit recordsChanged();
}

void DeliveredGrid::Search(const QString& text) {
    m_model->SetSearch(ui::ToGbk(text.trimmed()));
    showCount();
}

const std::vector<data::DeliveredRecord>& DeliveredGrid::Records() const {
    return m_model->Records();
}

void DeliveredGrid::showCount() {
    if (m_count == nullptr) {
        return;
    }
    const bool searching = !m_model->Search().empty();
    m_count->setText(
        ui::Tr(searching ? text::kSearchFound : text::kSearchAll).arg(m_model->rowCount()));
}

} // namespace quorvel::catalogue
