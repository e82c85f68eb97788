// The three catalogue pages of the main window: the watch list with its settings panel, the
// card key stock and the delivered records grid. The controller sets its own models on the
// given views, connects the handlers and filters the focus events of the edit boxes.
//
// UI thread only, except RefreshLists, which a delivery pass may call from its worker.
#pragma once

#include "catalogue/CatalogueWidgets.h"
#include "data/Records.h"

#include <QObject>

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
};

} // namespace quorvel::catalogue
