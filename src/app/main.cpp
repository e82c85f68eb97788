// The process entry: the process-wide state, the window, the start-up sequence, the event loop.
#include "app/AlertCentre.h"
#include "app/AppContext.h"
#include "app/BrowserFlags.h"
#include "app/DataDirectoryClaim.h"
#include "app/DeliveryPanel.h"
#include "app/MainWindow.h"
#include "app/ProcessEnd.h"
#include "app/QtChinese.h"
#include "app/QtPorts.h"
#include "app/StartupSequence.h"
#include "app/WindowShell.h"
#include "data/Backup.h"
#include "data/DeliveryJournal.h"
#include "delivery/DeliveryCycle.h"
#include "delivery/PassAlerts.h"
#include "im/BuyerNotifier.h"
#include "im/ImWindowSystem.h"
#include "platform/StandardProcessExit.h"
#include "platform/SystemPorts.h"
#include "web/HostMap.h"

#include <QApplication>
#include <QStyleFactory>

#include <cstdio>
#include <ctime>
#include <memory>

using namespace quorvel;

int main(int argc, char** argv) {
    // A malformed map must never fall back to the real hosts.
    if (const auto complaint = web::HostMapComplaint()) {
        std::fprintf(stderr, "%s\n", complaint->c_str());
        return 2;
    }
    app::ApplyHostMapToBrowser();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Without the catalogue the standard buttons read in English; everything else still works.
    if (QString why; !app::InstallQtChinese(application, &why)) {
        std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
    }

    const auto dataDirectory =
        app::DataDirectory(QCoreApplication::applicationDirPath().toStdString());
    // Held until the process ends; a second Quorvel on the same tables stops here.
    const app::DataDirectoryClaim claim(dataDirectory);
    if (claim.TakenByAnother()) {
        app::QtDialogs dialogs;
        app::ShowAlreadyRunning(dialogs, dataDirectory);
        return 0;
    }

    auto context = std::make_unique<app::AppContext>(dataDirectory);
    // An older data directory lacks the delivery journal: the one file the program creates.
    // A journal that exists but cannot be used is left as it is; the pass then delivers nothing.
    (void)data::DeliveryJournal(context->tables.Directory()).EnsureExists();
    // Card keys are the owner's alone: files left readable by other users are tightened.
    (void)data::TightenDataFiles(context->tables.Directory());
    // The daily backup runs after a pass, on the pass's worker: the window never waits for it.
    data::BackupSchedule backups(context->tables.Directory());
    platform::SystemPorts system = platform::MakeSystemPorts();
    app::QtDialogs dialogs;
    app::QtUrlOpener urlOpener;
    platform::StandardProcessExit processExit;
    const std::unique_ptr<platform::WindowSystem> imWindows = im::MakeImWindowSystem();
    im::BuyerNotifier notifier(context->settings, *system.launcher, *imWindows);
    // The pass reads the seller's nick through the memo, so alerts can name the shop.
    delivery::NickMemo nick(notifier);
    std::unique_ptr<app::AlertCentre> alerts; // made with the window, before any pass can run

    app::AppContext& ctx = *context;
    auto pass = [&ctx, &nick, &alerts, &backups] {
        if (!ctx.patterns) {
            return false;
        }
        const delivery::DeliveryPorts ports = delivery::StandardDeliveryPorts(
            *ctx.patterns, ctx.tables, nick, delivery::DefaultFetch());
        delivery::PassReport report = delivery::RunDeliveryPass(ports);
        report.backup = backups.RunIfDue(std::time(nullptr));
        if (alerts) {
            alerts->AfterPass(report);
        }
        return report.tablesChanged || report.journalChanged;
    };

    auto window = std::make_unique<app::MainWindow>();
    dialogs.setParent(window.get());
    app::WindowShell shell(*window, ctx, dialogs, &notifier, pass);
    alerts = app::MakeAlertCentre(*window, ctx, [&nick, &notifier] {
        const std::string last = nick.LastNick();
        return last.empty() ? notifier.FetchSellerNick() : last;
    });
    window->show();
    const app::StartupPorts ports{dialogs,          urlOpener,
                                  processExit,      app::HttpUpdateFetch(),
                                  *system.registry, *system.fileProbe};
    app::RunStartupSequence(*window, ctx, shell.catalogue(), ports);

    const int exitCode = QApplication::exec();
    // An alert still waiting for its webhook is not worth holding the exit for.
    return app::EndOfEventLoop(exitCode, shell.deliveryPanel(), alerts->Busy());
}
