// The process entry: the process-wide state, the window, the start-up sequence, the event loop.
#include "app/AppContext.h"
#include "app/BrowserFlags.h"
#include "app/DataDirectoryClaim.h"
#include "app/DeliveryPanel.h"
#include "app/MainWindow.h"
#include "app/ProcessEnd.h"
#include "app/QtPorts.h"
#include "app/StartupSequence.h"
#include "app/WindowShell.h"
#include "delivery/DeliveryCycle.h"
#include "im/BuyerNotifier.h"
#include "im/ImWindowSystem.h"
#include "platform/StandardProcessExit.h"
#include "platform/SystemPorts.h"
#include "web/HostMap.h"

#include <QApplication>
#include <QStyleFactory>

#include <cstdio>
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
    platform::SystemPorts system = platform::MakeSystemPorts();
    app::QtDialogs dialogs;
    app::QtUrlOpener urlOpener;
    platform::StandardProcessExit processExit;
    const std::unique_ptr<platform::WindowSystem> imWindows = im::MakeImWindowSystem();
    im::BuyerNotifier notifier(context->settings, *system.launcher, *imWindows);

    app::AppContext& ctx = *context;
    auto pass = [&ctx, &notifier] {
        if (!ctx.patterns) {
            return false;
        }
        const delivery::DeliveryPorts ports = delivery::StandardDeliveryPorts(
            *ctx.patterns, ctx.tables, notifier, delivery::DefaultFetch());
        return delivery::RunDeliveryPass(ports).tablesChanged;
    };

    auto window = std::make_unique<app::MainWindow>();
    dialogs.setParent(window.get());
    app::WindowShell shell(*window, ctx, dialogs, pass);
    window->show();
    const app::StartupPorts ports{dialogs,          urlOpener,
                                  processExit,      app::HttpUpdateFetch(),
                                  *system.registry, *system.fileProbe};
    app::RunStartupSequence(*window, ctx, shell.catalogue(), ports);

    return app::EndOfEventLoop(QApplication::exec(), shell.deliveryPanel());
}
