#include "app/WindowShell.h"

#include "app/AppContext.h"
#include "app/DeliveryPanel.h"
#include "app/JournalPage.h"
#include "app/MainWindow.h"
#include "app/ShopStatus.h"
#include "app/StatsPage.h"
#include "app/TabControl.h"
#include "browser/LoginBrowser.h"
#include "catalogue/Catalogue.h"
#include "data/DeliveryJournal.h"
#include "text/Texts.h"
#include "ui/QtText.h"

#include <QTimer>

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace quorvel::app {

WindowShell::WindowShell(MainWindow& window, AppContext& context, platform::Dialogs& dialogs,
                         delivery::DeliveryScheduler::Pass pass, QObject* parent)
    : WindowShell(window, context, dialogs, nullptr, std::move(pass), parent) {}

WindowShell::WindowShell(MainWindow& window, AppContext& context, platform::Dialogs& dialogs,
                         im::NotifierPort* notifier, delivery::DeliveryScheduler::Pass pass,
                         QObject* parent)
    : QObject(parent), m_window(window), m_context(context) {
    const FormControls& c = window.controls();
    m_catalogue = new catalogue::Catalogue(c.catalogue, context.tables, dialogs, this);
    m_catalogue->ShowNameHint();

    DeliveryPanelWidgets panel;
    panel.window = &window;
    panel.autoDelivery = c.autoDeliveryCheck;
    panel.interval = c.intervalEdit;
    panel.status = c.deliveryStatus;
    panel.apply = c.applyButton;
    panel.timer = c.deliveryTimer;
    m_journal = new JournalPage(c.tabs->page(3), context.tables, notifier, dialogs, this);
    m_panel = new DeliveryPanel(
        panel, std::move(pass),
        [this] {
            m_catalogue->RefreshLists();
            m_journal->Reload();
        },
        this);

    // The order amounts the journal keeps, read only where new since the last count.
    m_catalogue->SetOrderAmounts(
        [directory = context.tables.Directory(),
         known = std::make_shared<std::pair<std::int64_t, std::map<std::string, std::string>>>()] {
            const auto added = data::DeliveryJournal(directory).AmountsAfter(known->first);
            if (added) {
                known->first = added->lastRow;
                for (const auto& [order, amount] : added->amounts) {
                    known->second[order] = amount;
                }
            }
            return known->second;
        });
    // The shop at a glance: the header's figures and 经营统计, from the delivered records.
    m_status = new ShopStatus(c, m_catalogue->Sales(), this);
    m_status->Show();
    m_stats = new StatsPage(c.statsPage, m_catalogue->Sales(), context.tables, this);
    window.anchorControls(); // the journal page's controls grow with the window too

    connect(c.browser, &web::LoginBrowser::navigated, this, &WindowShell::OnBrowserNavigated);
    connect(c.keepAliveTimer, &QTimer::timeout, this, &WindowShell::OnKeepAliveTimer);
}

WindowShell::~WindowShell() = default;

void WindowShell::OnBrowserNavigated(const QString& currentAddress) {
    if (!web::ShowsLoggedInSeller(currentAddress)) {
        return;
    }
    m_window.controls().browserBox->hide();
    AfterLogin();
}

void WindowShell::AfterLogin() {
    if (m_context.loginListsLoaded) {
        return;
    }
    TabControl* tabs = m_window.controls().tabs;
    tabs->setPageText(0, ui::Tr(text::kTabLoggedIn));
    tabs->setPageEnabled(1, true);
    m_catalogue->LoadWatchList();
    m_catalogue->LoadItemChooser();
    m_catalogue->LoadDeliveredGrid();
    m_context.loginListsLoaded = true;
}

void WindowShell::OnKeepAliveTimer() {
    m_window.controls().browser->reload();
}

} // namespace quorvel::app
