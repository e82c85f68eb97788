// Wires the window's controls to their behaviour: the catalogue pages, the delivery panel, the
// login flow of the browser and the keep-alive reload.
//
// UI thread only.
#pragma once

#include "delivery/DeliveryScheduler.h"

#include <QObject>

#include <memory>

namespace quorvel::catalogue {
class Catalogue;
}
namespace quorvel::platform {
class Dialogs;
}
namespace quorvel::im {
class NotifierPort;
}

namespace quorvel::app {

struct AppContext;
class DeliveryPanel;
class JournalPage;
class MainWindow;
class ShopStatus;
class StatsPage;

class WindowShell : public QObject {
    Q_OBJECT
  public:
    // REQUIRES: window, context and dialogs outlive the shell.
    // Without a notifier, "补发" on the page 发货日志 answers that the IM client did not take it.
    WindowShell(MainWindow& window, AppContext& context, platform::Dialogs& dialogs,
                delivery::DeliveryScheduler::Pass pass, QObject* parent = nullptr);
    WindowShell(MainWindow& window, AppContext& context, platform::Dialogs& dialogs,
                im::NotifierPort* notifier, delivery::DeliveryScheduler::Pass pass,
                QObject* parent = nullptr);
    ~WindowShell() override;

    catalogue::Catalogue& catalogue() { return *m_catalogue; }
    DeliveryPanel& deliveryPanel() { return *m_panel; }
    JournalPage& journalPage() { return *m_journal; }
    StatsPage& statsPage() { return *m_stats; }
    ShopStatus& shopStatus() { return *m_status; }

    // After each completed navigation: uncovers page 0 once the address shows the seller.
    void OnBrowserNavigated(const QString& currentAddress);
    // Once only: renames page 0, enables page 1 and fills the three lists.
    void AfterLogin();
    void OnKeepAliveTimer();

  private:
    MainWindow& m_window;
    AppContext& m_context;
    catalogue::Catalogue* m_catalogue; // child of this
    DeliveryPanel* m_panel;            // child of this
    JournalPage* m_journal;            // child of this
    StatsPage* m_stats;                // child of this
    ShopStatus* m_status;              // child of this
};

} // namespace quorvel::app
