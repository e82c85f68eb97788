#include "app/AlertCentre.h"

#include "app/AlertSettingsDialog.h"
#include "app/AppContext.h"
#include "app/MainWindow.h"
#include "text/Texts.h"
#include "ui/QtText.h"

#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QMetaObject>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QWidget>

namespace quorvel::app {

namespace t = quorvel::text;
using ui::Tr;

namespace {

constexpr int kTrayShowMs = 10000;

QPixmap drawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, 0, size);
    band.setColorAt(0, QColor(0x4f, 0x86, 0xc1));
    band.setColorAt(1, QColor(0x24, 0x57, 0x8c));
    painter.setBrush(band);
    painter.setPen(Qt::NoPen);
    const double radius = size / 5.0;
    painter.drawRoundedRect(QRectF(0, 0, size, size), radius, radius);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(size * 7 / 10);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("Q"));
    return pixmap;
}

} // namespace

QIcon WindowIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64}) {
        icon.addPixmap(drawIcon(size));
    }
    return icon;
}

AlertCentre::AlertCentre(const AlertWidgets& widgets, data::Tables& tables,
                         data::SettingsStore& settings, std::function<std::string()> sellerNick,
                         QObject* parent)
    : QObject(parent), m_widgets(widgets), m_settings(settings), m_own(tables.Directory()) {
    if (m_widgets.window->windowIcon().isNull()) {
        m_widgets.window->setWindowIcon(WindowIcon());
    }
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = new QSystemTrayIcon(m_widgets.window->windowIcon(), this);
        m_tray->setToolTip(Tr(t::kProductTitle));
        auto showWindow = [window = QPointer<QWidget>(m_widgets.window)] {
            if (window) {
                window->showNormal();
                window->raise();
                window->activateWindow();
            }
        };
        connect(m_tray, &QSystemTrayIcon::messageClicked, this, showWindow);
        connect(m_tray, &QSystemTrayIcon::activated, this, showWindow);
        m_tray->show();
    }

    delivery::WebhookSender::Options options;
    options.toUtf8 = [](std::string_view gbk) { return ui::FromGbk(gbk).toUtf8().toStdString(); };
    options.sellerNick = std::move(sellerNick);
    options.onOutcome = [this](const delivery::WebhookOutcome& outcome) {
        post([this, outcome] { webhookOutcome(outcome); });
    };
    m_sender = std::make_unique<delivery::WebhookSender>(std::move(options));

    delivery::PassAlerts::Ports ports;
    ports.tables = &tables;
    ports.settings = &settings;
    ports.ownSettings = &m_own;
    ports.webhook = m_sender.get();
    ports.showPass = [this](const delivery::PassView& view) {
        post([this, view] { showPass(view); });
    };
    ports.raise = [this](const delivery::Alert& alert) { post([this, alert] { raise(alert); }); };
    m_alerts = std::make_unique<delivery::PassAlerts>(std::move(ports), delivery::SteadySeconds);

    connect(m_widgets.settingsButton, &QPushButton::clicked, this, &AlertCentre::OpenSettings);
}

AlertCentre::~AlertCentre() = default;

void AlertCentre::post(std::function<void()> call) {
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void AlertCentre::AfterPass(const delivery::PassReport& report) {
    m_alerts->AfterPass(report);
}

AlertSettingsDialog* AlertCentre::settingsDialog() const {
    return m_dialog;
}

bool AlertCentre::Busy() const {
    return m_sender->Busy();
}

namespace {

// The status line on two lines, broken after its second comma rather than inside a word.
QString twoLines(const QString& status) {
    const QString comma = QString::fromUtf8("\xEF\xBC\x8C"); // ，
    const qsizetype first = status.indexOf(comma);
    const qsizetype second = first < 0 ? -1 : status.indexOf(comma, first + 1);
    return second < 0 ? status
                      : status.left(second + 1) + QLatin1Char('\n') + status.mid(second + 1);
}

} // namespace

void AlertCentre::showPass(const delivery::PassView& view) {
    const QString status = ui::FromGbk(view.status);
    m_widgets.passStatus->setText(twoLines(status));
    m_widgets.passStatus->setToolTip(status);
    m_conditions = ui::FromGbk(view.warning);
    showWarning();
}

void AlertCentre::showWarning() {
    QString line = m_conditions;
    for (const QString& note : m_channelNotes) {
        line += (line.isEmpty() ? QString() : Tr(t::kNoteJoin)) + note;
    }
    // One line in the panel; the whole of it in the tooltip.
    QLabel* label = m_widgets.warningLine;
    label->setText(label->fontMetrics().elidedText(line, Qt::ElideRight, label->width()));
    label->setToolTip(line);
}

void AlertCentre::raise(const delivery::Alert& alert) {
    if (m_tray == nullptr) {
        return;
    }
    const auto icon = alert.kind == delivery::AlertKind::Cleared ? QSystemTrayIcon::Information
                                                                 : QSystemTrayIcon::Warning;
    m_tray->showMessage(Tr(t::kAlertTrayTitle), ui::FromGbk(alert.text), icon, kTrayShowMs);
}

void AlertCentre::webhookOutcome(const delivery::WebhookOutcome& outcome) {
    if (outcome.test) {
        if (m_dialog) {
            m_dialog->showTestOutcome(outcome);
        }
        return;
    }
    const QString channel = ui::FromGbk(outcome.channel);
    if (outcome.delivered) {
        m_channelNotes.remove(channel);
    } else {
        // The 提醒网址 keeps its note as it always read; another channel is named in it.
        const bool named = !channel.isEmpty() && channel != Tr(t::kChannelLegacy);
        m_channelNotes[channel] = Tr(t::kWebhookGivenUp) +
                                  (named ? channel + Tr(t::kChannelNoteJoin) : QString()) +
                                  ui::FromGbk(outcome.note);
    }
    showWarning();
}

void AlertCentre::OpenSettings() {
    if (m_dialog) {
        m_dialog->raise();
        return;
    }
    auto* dialog = new AlertSettingsDialog(
        m_settings.ReadAlertSettings(), delivery::ReadChannels(m_own),
        [this](AlertSettingsDialog::Channels channels) { m_alerts->SendTest(std::move(channels)); },
        [this](const data::AlertSettings& settings, const AlertSettingsDialog::Channels& channels) {
            return m_settings.WriteAlertSettings(settings) &&
                   delivery::WriteChannels(m_own, channels).ok();
        },
        m_widgets.window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    dialog->open();
}

std::unique_ptr<AlertCentre> MakeAlertCentre(MainWindow& window, AppContext& context,
                                             std::function<std::string()> sellerNick) {
    const FormControls& c = window.controls();
    const AlertWidgets widgets{&window, c.passStatus, c.warningLine, c.alertSettingsButton};
    return std::make_unique<AlertCentre>(widgets, context.tables, context.settings,
                                         std::move(sellerNick));
}

} // namespace quorvel::app
