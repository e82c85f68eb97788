// After each pass: the status line and the warning line for the panel, the alerts for the
// desktop and, for the "提醒网址" and the seller's other channels, one message with all of the
// pass's alerts. Runs on the pass's worker, but only counts the stock (one grouped query), reads
// the settings and queues: the sending happens on the webhook sender's own thread.
//
// Thread-safe: AfterPass on one pass thread at a time; SendTest from any thread.
#pragma once

#include "data/OwnSettings.h"
#include "data/SettingsStore.h"
#include "data/Tables.h"
#include "delivery/AlertChannels.h"
#include "delivery/Alerts.h"
#include "delivery/DeliveryCycle.h"
#include "delivery/LocalClock.h"
#include "delivery/WebhookSender.h"
#include "im/NotifierPort.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace quorvel::delivery {

// What the panel shows after a pass. Texts are GBK.
struct PassView {
    std::string status;  // "18:02:03 读到 5 单，发货 3 单，缺货 1 单，失败 0 单"
    std::string warning; // "警告：登录已失效、缺货待补", or empty
};

class PassAlerts {
  public:
    struct Ports {
        data::Tables* tables = nullptr;
        data::SettingsStore* settings = nullptr;
        data::OwnSettings* ownSettings = nullptr; // the kept channels; none: 提醒网址 only
        WebhookSender* webhook = nullptr;
        std::function<void(const PassView&)> showPass; // must only queue (worker thread)
        std::function<void(const Alert&)> raise;       // the desktop notice; must only queue
        Clock localTime; // the date for the days of stock left; the system's when empty
    };
    // REQUIRES: what the ports point to outlives this object.
    PassAlerts(Ports ports, AlertMonitor::Now now);

    void AfterPass(const PassReport& report);
    // The dialog's test: one test alert to each of `channels`, whatever is stored.
    void SendTest(std::vector<AlertChannel> channels);
    // Where the alerts go now: the 提醒网址 and the kept channels.
    std::vector<AlertChannel> Destinations() const;

  private:
    // The watched items' counts with each item's own level, and for a low item how long its
    // stock lasts (the delivered records are read only then).
    std::optional<std::vector<StockLevel>> stockLevels(std::int32_t shopLevel) const;

    Ports m_ports;
    AlertMonitor m_monitor;
};

// Keeps the last seller nick the pass read, so that an alert can name the shop without a
// request of its own. Wraps the real notifier.
class NickMemo : public im::NotifierPort {
  public:
    explicit NickMemo(im::NotifierPort& inner) : m_inner(inner) {}
    std::string FetchSellerNick() override;
    bool SendChatMessage(std::string_view sellerNick, std::string_view buyerNick,
                         std::string_view message) override;
    bool NickPageWasLoginPage() const override { return m_inner.NickPageWasLoginPage(); }
    // The last nick read; empty before the first.
    std::string LastNick() const;

  private:
    im::NotifierPort& m_inner;
    mutable std::mutex m_mutex;
    std::string m_last;
};

// Seconds of the steady clock: the alert rules' clock in the program.
std::int64_t SteadySeconds();

} // namespace quorvel::delivery
