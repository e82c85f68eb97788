// The Qt side of the alerts: the pass lines of the delivery panel, the tray notification, the
// "提醒设置" dialog and the webhook sender's notes. The pass hands its report in on the worker;
// every widget change comes back to the UI thread as a queued call.
//
// UI thread, except AfterPass (the pass's worker) and Busy.
#pragma once

#include "data/OwnSettings.h"
#include "data/SettingsStore.h"
#include "delivery/Alerts.h"
#include "delivery/PassAlerts.h"
#include "delivery/WebhookSender.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QSystemTrayIcon;
class QWidget;

namespace quorvel::app {

class AlertSettingsDialog;

struct AlertWidgets {
    QWidget* window = nullptr;
    QLabel* passStatus = nullptr;          // 标签13
    QLabel* warningLine = nullptr;         // 标签14
    QPushButton* settingsButton = nullptr; // 超级按钮10
};

// The window's icon, drawn when it has none: the tray shows the same.
QIcon WindowIcon();

class AlertCentre : public QObject {
    Q_OBJECT
  public:
    // `sellerNick` is asked on the webhook's own thread. REQUIRES: tables and settings outlive
    // this object.
    AlertCentre(const AlertWidgets& widgets, data::Tables& tables, data::SettingsStore& settings,
                std::function<std::string()> sellerNick, QObject* parent = nullptr);
    ~AlertCentre() override;

    void AfterPass(const delivery::PassReport& report);
    // True while the webhook still has alerts to send.
    bool Busy() const;

    void OpenSettings();
    // The dialog while it is open (tests).
    AlertSettingsDialog* settingsDialog() const;
    QSystemTrayIcon* tray() const { return m_tray; }

  private:
    void showPass(const delivery::PassView& view);
    void raise(const delivery::Alert& alert);
    void webhookOutcome(const delivery::WebhookOutcome& outcome);
    void showWarning();
    void post(std::function<void()> call);

    AlertWidgets m_widgets;
    data::SettingsStore& m_settings;
    QSystemTrayIcon* m_tray = nullptr; // child of this; none without a system tray
    QPointer<AlertSettingsDialog> m_dialog;
    QString m_conditions; // the monitor's warning text
    // Each channel's last alert given up, until one gets through on it.
    QMap<QString, QString> m_channelNotes;
    data::OwnSettings m_own; // the kept channels
    std::unique_ptr<delivery::WebhookSender> m_sender;
    std::unique_ptr<delivery::PassAlerts> m_alerts; // last: uses m_sender
};

struct AppContext;
class MainWindow;

// The centre on the window's controls and the context's tables and settings.
std::unique_ptr<AlertCentre> MakeAlertCentre(MainWindow& window, AppContext& context,
                                             std::function<std::string()> sellerNick);

} // namespace quorvel::app
