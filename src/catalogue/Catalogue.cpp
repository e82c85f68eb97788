#include "catalogue/Catalogue.h"

#include "catalogue/CardExport.h"
#include "catalogue/DeliveredGrid.h"
#include "catalogue/ItemStockLevel.h"
#include "catalogue/SalesBook.h"
#include "catalogue/StockCounts.h"
#include "catalogue/StockPage.h"
#include "catalogue/WatchListPage.h"
#include "data/Tables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QTreeView>

namespace quorvel::catalogue {

Catalogue::Catalogue(const CatalogueWidgets& widgets, data::Tables& tables,
                     platform::Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_watchList(new WatchListPage(
                           widgets, tables, dialogs, [this] { RefreshLists(); }, this)),
      m_stock(new StockPage(widgets, tables, dialogs, this)),
      m_grid(new DeliveredGrid(widgets.deliveredGrid, widgets.deliveredSearch,
                               widgets.deliveredSearchCount, tables, this)),
      m_export(new CardExport(
          tables, dialogs, [this] { return m_stock->ChosenItem(); }, this)) {
    watchForTeardown(widgets);
    connect(widgets.exportStockButton, &QPushButton::clicked, this,
            [this] { m_export->ExportStock(); });
    connect(widgets.exportDeliveredButton, &QPushButton::clicked, this,
            [this] { m_export->ExportDelivered(); });
    showStockCounts(widgets, tables);
    m_sales = new SalesBook(
        [this]() -> const std::vector<data::DeliveredRecord>& { return m_grid->Records(); },
        [this] { return m_amounts ? m_amounts() : std::map<std::string, std::string>{}; },
        &SalesBook::SystemToday, this);
    connect(m_grid, &DeliveredGrid::recordsChanged, m_sales, &SalesBook::Recount);
    connect(m_grid, &DeliveredGrid::recordsChanged, this, &Catalogue::deliveredChanged);
    if (widgets.itemLevelEdit != nullptr) {
        new ItemStockLevel(widgets.watchList, widgets.itemLevelEdit, tables.Directory(), dialogs,
                           this);
    }
    if (m_counts != nullptr) {
        m_counts->SetSales(m_sales);
        connect(m_sales, &SalesBook::changed, m_counts, &StockCounts::Refresh);
    }
}

// Connected after the stock page's own handlers, so they run after each add and delete.
void Catalogue::showStockCounts(const CatalogueWidgets& widgets, data::Tables& tables) {
    if (widgets.stockCount == nullptr) {
        return;
    }
    m_counts =
        new StockCounts(widgets.watchList, widgets.itemChooser, widgets.stockCount, tables, this);
    connect(widgets.addStockButton, &QPushButton::clicked, m_counts, &StockCounts::Refresh);
    connect(widgets.deleteStockButton, &QPushButton::clicked, m_counts, &StockCounts::Refresh);
    if (widgets.importButton != nullptr) {
        connect(widgets.importButton, &QPushButton::clicked, m_counts, &StockCounts::Refresh);
    }
    connect(widgets.itemChooser, &QComboBox::activated, m_counts, &StockCounts::ShowChosen);
}

Catalogue::~Catalogue() = default;

// The window may destroy its controls before this object. Once the first is gone, a focus
// change in the others must not run a handler that reaches the dead one.
void Catalogue::watchForTeardown(const CatalogueWidgets& widgets) {
    const QObject* all[] = {widgets.watchList,
                            widgets.nameEntry,
                            widgets.addButton,
                            widgets.renameButton,
                            widgets.deleteButton,
                            widgets.noteEdit,
                            widgets.limitEdit,
                            widgets.needsCardsCheck,
                            widgets.itemChooser,
                            widgets.cardEntry,
                            widgets.addStockButton,
                            widgets.stockList,
                            widgets.deleteStockButton,
                            widgets.deliveredGrid,
                            widgets.editNumberButton,
                            widgets.editPasswordButton,
                            widgets.importButton,
                            widgets.exportStockButton,
                            widgets.exportDeliveredButton};
    for (const QObject* widget : all) {
        connect(widget, &QObject::destroyed, this, [this] {
            m_watchList->Detach();
            m_stock->Detach();
        });
    }
}

void Catalogue::LoadWatchList() {
    m_watchList->LoadWatchList();
}

void Catalogue::LoadItemChooser() {
    m_stock->LoadItemChooser();
    // Every load of the lists ends here (after the watch list): the one count of the refresh.
    if (m_counts != nullptr) {
        m_counts->Refresh();
    }
}

void Catalogue::LoadStockList() {
    m_stock->LoadStockList();
}

void Catalogue::SetUpDeliveredGrid() {
    m_grid->SetUpDeliveredGrid();
}

void Catalogue::LoadDeliveredGrid() {
    m_grid->LoadDeliveredGrid();
}

void Catalogue::RefreshLists() {
    // Called from the delivery worker by mistake, it is handed to the UI thread rather than
    // touching widgets from the wrong thread.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this] { RefreshLists(); }, Qt::QueuedConnection);
        return;
    }
    LoadWatchList();
    LoadItemChooser();
    LoadDeliveredGrid();
}

void Catalogue::ShowCardHint() {
    m_stock->ShowCardHint();
}

void Catalogue::SetOrderAmounts(std::function<std::map<std::string, std::string>()> amounts) {
    m_amounts = std::move(amounts);
    m_sales->Recount();
}

const std::vector<data::DeliveredRecord>& Catalogue::DeliveredRecords() const {
    return m_grid->Records();
}

void Catalogue::ShowNameHint() {
    m_watchList->ShowNameHint();
}

} // namespace quorvel::catalogue
