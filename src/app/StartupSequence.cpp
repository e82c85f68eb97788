#include "app/StartupSequence.h"

#include "app/AppContext.h"
#include "app/MainWindow.h"
#include "browser/LoginBrowser.h"
#include "catalogue/Catalogue.h"
#include "im/ImClientLocator.h"
#include "text/Texts.h"
#include "ui/QtText.h"
#include "ui/RowColouring.h"
#include "web/Endpoints.h"

#include <QTreeView>
#include <QUrl>

namespace quorvel::app {

namespace t = quorvel::text;

QString CaptionWithVersion(const QString& caption) {
    QString result = caption;
    result.replace(ui::Tr(t::kCaptionVersionMarker), ui::Tr(t::kCaptionVersion), Qt::CaseSensitive);
    return result;
}

void RunStartupSequence(MainWindow& window, AppContext& context, catalogue::Catalogue& catalogue,
                        const StartupPorts& ports) {
    const FormControls& c = window.controls();
    ports.urlOpener.Open(t::kMakerPageUrl.gbk);

    const UpdatePorts update{ports.dialogs, ports.urlOpener, ports.processExit, ports.fetch};
    ShowStartupNotice(update);
    CheckForUpdate(update);

    context.patterns = std::make_unique<delivery::CompiledPatterns>();
    window.setWindowTitle(CaptionWithVersion(window.windowTitle()));
    c.browser->setUrl(QUrl(QString::fromStdString(web::LoginPageUrl())));

    ui::RegisterRowColouring(context.colouring, c.catalogue.watchList, ui::kEvenRowColour,
                             ui::kOddRowColour);
    ui::RegisterRowColouring(context.colouring, c.catalogue.stockList, ui::kEvenRowColour,
                             ui::kOddRowColour);
    catalogue.ShowCardHint();
    catalogue.SetUpDeliveredGrid();

    LocateImClientOrEnd(context.settings, ports);
}

void LocateImClientOrEnd(data::ImClientPathStore& store, const StartupPorts& ports) {
    if (im::LocateImClient(store, {ports.registry, ports.fileProbe}) !=
        im::ImClientLocation::NotInstalled) {
        return;
    }
    // Without the IM client no buyer can be told of a delivery: say so, point to the download
    // and end rather than run half a program.
    ports.dialogs.ShowMessage(t::kImMissingText.gbk, t::kErrorTitle.gbk,
                              platform::DialogIcon::Error);
    ports.urlOpener.Open(t::kImDownloadUrl.gbk);
    ports.processExit.Exit(0);
}

} // namespace quorvel::app
