// The three catalogue pages of the main window: the watch list with its settings panel, the
// card key stock and the delivered records grid. The controller sets its own models on the
// given views, connects the handlers and filters the focus events of the edit boxes.
//
// UI thread only, except RefreshLists, which a delivery pass may call from its worker.
#pragma once

#include "catalogue/CatalogueWidgets.h"
#include "data/Records.h"

#include <QObject>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quorvel::data {
class Tables;
}
namespace quorvel::platform {
class Dialogs;
}

namespace quorvel::catalogue {

class WatchListPage;
class StockPage;
class DeliveredGrid;
class CardExport;
class StockCounts;
class SalesBook;

class Catalogue : public QObject {
    Q_OBJECT
  public:
    // REQUIRES: every member of `widgets` is set; tables and dialogs outlive this object.
    Catalogue(const CatalogueWidgets& widgets, data::Tables& tables, platform::Dialogs& dialogs,
              QObject* parent);
    ~Catalogue() override;

    void LoadWatchList();
    void LoadItemChooser();
    void LoadStockList();
    void SetUpDeliveredGrid();
    void LoadDeliveredGrid();
    // The watch list, the item chooser and the delivered grid, in this order; not the stock list.
    // From another thread it is queued to this object's thread and runs there.
    void RefreshLists();
    // The hint of 编辑框3 in grey (start-up).
    void ShowCardHint();
    // The hint of 编辑框1 in grey (window load).
    void ShowNameHint();

    // The delivered records as the grid last loaded them, in file order.
    const std::vector<data::DeliveredRecord>& DeliveredRecords() const;
    DeliveredGrid& Delivered() { return *m_grid; }
    // The shop's figures, counted again after every load of the delivered grid that found new
    // records; the watch list shows each item's days of stock left from them.
    SalesBook& Sales() { return *m_sales; }
    // Where the order amounts come from (the journal); without, every amount counts as missing.
    void SetOrderAmounts(std::function<std::map<std::string, std::string>()> amounts);

  signals:
    // A load of the delivered grid found new records.
    void deliveredChanged();

  private:
    void watchForTeardown(const CatalogueWidgets& widgets);
    void showStockCounts(const CatalogueWidgets& widgets, data::Tables& tables);

    WatchListPage* m_watchList = nullptr; // children of this object
    StockPage* m_stock = nullptr;
    DeliveredGrid* m_grid = nullptr;
    CardExport* m_export = nullptr;
    StockCounts* m_counts = nullptr; // none when the window has no count label
    SalesBook* m_sales = nullptr;
    std::function<std::map<std::string, std::string>()> m_amounts;
};

} // namespace quorvel::catalogue
