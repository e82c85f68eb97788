#include "catalogue/StockPage.h"

#include "catalogue/EditHint.h"
#include "catalogue/StockEdit.h"
#include "catalogue/StockImport.h"
#include "catalogue/StockModel.h"
#include "data/OwnSettings.h"
#include "data/Tables.h"
#include "platform/Ports.h"
#include "text/Gbk.h"
#include "text/Texts.h"
#include "ui/QtText.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

namespace quorvel::catalogue {

StockPage::StockPage(const CatalogueWidgets& widgets, data::Tables& tables,
                     platform::Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_widgets(widgets), m_tables(tables), m_dialogs(dialogs),
      m_model(new StockModel(this)),
      m_hint(new EditHint(widgets.cardEntry, ui::Tr(text::kCardHint), this)),
      m_import(new StockImport(
          widgets.cardEntry, tables, dialogs, [this] { return ChosenItem(); },
          [this] { LoadStockList(); }, this)),
      m_edit(new StockEdit(
          widgets.stockList, m_model, tables, dialogs, [this] { LoadStockList(); }, this)) {
    QTreeView* list = m_widgets.stockList;
    list->setModel(m_model);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true); // the view never measures rows one by one
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    header->resizeSection(StockModel::NumberColumn, 200);
    header->resizeSection(StockModel::PasswordColumn, 120);
    header->resizeSection(StockModel::IdColumn, 0);

    connect(m_widgets.itemChooser, &QComboBox::activated, this, [this] { LoadStockList(); });
    connect(m_widgets.addStockButton, &QPushButton::clicked, this, [this] { addCards(); });
    connect(m_widgets.deleteStockButton, &QPushButton::clicked, this,
            [this] { deleteSelectedCards(); });
    connect(m_widgets.importButton, &QPushButton::clicked, this,
            [this] { m_import->ChooseFile(); });
    connect(m_widgets.editNumberButton, &QPushButton::clicked, this,
            [this] { m_edit->EditNumber(); });
    connect(m_widgets.editPasswordButton, &QPushButton::clicked, this,
            [this] { m_edit->EditPassword(); });
}

void StockPage::LoadItemChooser() {
    // The seller's choice outlives the reload (a pass that delivered, an edit of the watch list):
    // the next 增加入库 must not find the chooser emptied behind the seller's back.
    const std::optional<std::string> chosen = ChosenItem();
    m_names = m_tables.ReadItemNames();
    QComboBox* chooser = m_widgets.itemChooser;
    chooser->clear();
    for (const std::string& name : m_names) {
        chooser->addItem(ui::FromGbk(name));
    }
    int index = -1;
    if (chosen) {
        const auto found = std::find(m_names.begin(), m_names.end(), *chosen);
        index = found == m_names.end() ? -1 : static_cast<int>(found - m_names.begin());
    }
    chooser->setCurrentIndex(index);
    if (chosen && index < 0) {
        LoadStockList(); // the item is gone: its cards are no longer shown as if chosen
    }
}

void StockPage::LoadStockList() {
    const std::string item = chosenItem();
    // Keys already delivered stay in the list, greyed: the allotment will not send them again.
    std::set<std::int64_t> delivered;
    if (!data::ItemSharesKeys(data::OwnSettings(m_tables.Directory()), item)) {
        delivered = m_tables.DeliveredStockIds(item).value_or(std::set<std::int64_t>{});
    }
    m_model->Reset(m_tables.ReadStockCards(item), std::move(delivered));
}

void StockPage::ShowCardHint() {
    m_hint->Show();
}

void StockPage::Detach() {
    m_hint->Detach();
    m_import->Detach();
}

std::optional<std::string> StockPage::ChosenItem() const {
    const int index = m_widgets.itemChooser->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_names.size())) {
        return std::nullopt;
    }
    return m_names[static_cast<size_t>(index)];
}

std::string StockPage::chosenItem() const {
    const int index = m_widgets.itemChooser->currentIndex();
    return index >= 0 && index < static_cast<int>(m_names.size())
               ? m_names[static_cast<size_t>(index)]
               : std::string();
}

void StockPage::addCards() {
    if (m_hint->Showing()) {
        return;
    }
    // The paste goes through the file import's reader and preview, stored in one transaction.
    if (!m_import->ImportPaste(m_hint->Text())) {
        return; // nothing stored: the seller's text stays in the box
    }
    LoadStockList();
    m_hint->SetText(QString());
    m_hint->ShowIfEmpty();
}

void StockPage::deleteSelectedCards() {
    QModelIndexList rows = m_widgets.stockList->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<std::int64_t> ids;
    ids.reserve(static_cast<size_t>(rows.size()));
    for (const QModelIndex& row : rows) {
        ids.push_back(m_model->CardAt(row.row()).id);
    }
    if (!ids.empty()) {
        const std::string question = std::string(text::kDeleteStockHead.gbk) +
                                     text::IntToText(std::ssize(ids)) +
                                     std::string(text::kDeleteStockTail.gbk);
        const auto choice = m_dialogs.AskChoice(
            question, text::kDeleteStockTitle.gbk, platform::DialogIcon::Question,
            {std::string(text::kDeleteButton.gbk), std::string(text::kCancelButton.gbk)});
        if (choice != 0u) {
            return;
        }
        // By stable id: the delivery worker may have taken cards since the list was loaded,
        // which moves the record numbers but never the ids.
        m_tables.MarkStockCardsById(ids);
    }
    m_tables.PurgeStock();
    LoadStockList();
}

} // namespace quorvel::catalogue
