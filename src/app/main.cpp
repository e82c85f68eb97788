// The process entry: the process-wide state, the window, the start-up sequence, the event loop.
#include "app/AlertCentre.h"
#include "app/AppContext.h"
#include "app/BrowserFlags.h"
#include "app/DeliveryPanel.h"
#include "app/MainWindow.h"
#include "app/ProcessEnd.h"
#include "app/QtPorts.h"
#include "app/StartupSequence.h"
#include "app/WindowShell.h"
#include "delivery/BuyerNotifier.h"
#include "delivery/DeliveryCycle.h"
#include "delivery/PassAlerts.h"
#include "platform/StandardProcessExit.h"
#include "platform/SystemPorts.h"

#include <QApplication>
#include <QStyleFactory>

#include <memory>

using namespace quorvel;

int main(int argc, char** argv) {
    app::ApplyHostMapToBrowser();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    auto context = std::make_unique<app::AppContext>(
        app::DataDirectory(QCoreApplication::applicationDirPath().toStdString()));
    platform::SystemPorts system = platform::MakeSystemPorts();
    app::QtDialogs dialogs;
    app::QtUrlOpener urlOpener;
    platform::StandardProcessExit processExit;
    delivery::BuyerNotifier notifier(context->settings, *system.launcher, *system.windows);
    // The pass reads the seller's nick through the memo, so alerts can name the shop.
    delivery::NickMemo nick(notifier);
    std::unique_ptr<app::AlertCentre> alerts; // made with the window, before any pass can run

    app::AppContext& ctx = *context;
    auto pass = [&ctx, &nick, &alerts] {
        if (!ctx.patterns) {
            return false;
        }
        const delivery::DeliveryPorts ports = delivery::StandardDeliveryPorts(
            *ctx.patterns, ctx.tables, nick, delivery::DefaultFetch());
        const delivery::PassReport report = delivery::RunDeliveryPass(ports);
        if (alerts) {
            alerts->AfterPass(report);
        }
        return report.tablesChanged;
    };

    auto window = std::make_unique<app::MainWindow>();
    dialogs.setParent(window.get());
    app::WindowShell shell(*window, ctx, dialogs, pass);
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
