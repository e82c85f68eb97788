#include "delivery/PassAlerts.h"

#include "data/ItemSettings.h"
#include "data/SalesFigures.h"
#include "text/Texts.h"

#include <chrono>
#include <utility>

namespace quorvel::delivery {

PassAlerts::PassAlerts(Ports ports, AlertMonitor::Now now)
    : m_ports(std::move(ports)), m_monitor(std::move(now)) {}

std::optional<std::vector<StockLevel>> PassAlerts::stockLevels(std::int32_t shopLevel) const {
    const auto counts = m_ports.tables->CountStockByItem();
    if (!counts) {
        return std::nullopt;
    }
    const data::OwnSettings own(m_ports.tables->Directory());
    std::vector<StockLevel> levels;
    bool anyLow = false;
    for (std::string& name : m_ports.tables->ReadItemNames()) {
        const auto found = counts->find(name);
        const std::int64_t inStock = found == counts->end() ? 0 : found->second;
        const auto itemLevel = data::ItemLowStockLevel(own, name);
        anyLow = anyLow || inStock <= itemLevel.value_or(shopLevel);
        levels.push_back({std::move(name), inStock, itemLevel, {}});
    }
    // How long a low item lasts: counted from the delivered records only when one is low.
    if (anyLow) {
        if (const auto records = m_ports.tables->ReadDeliveredRecords()) {
            const data::SalesFigures figures = data::CountSales(*records, {});
            const LocalTime now = m_ports.localTime ? m_ports.localTime() : SystemLocalTime();
            const data::CalendarDate today{now.year, now.month, now.day};
            for (StockLevel& level : levels) {
                level.runway =
                    data::RunwayText(data::StockRunway(figures, level.item, level.inStock, today));
            }
        }
    }
    return levels;
}

void PassAlerts::AfterPass(const PassReport& report) {
    const data::AlertSettings settings = m_ports.settings->ReadAlertSettings();
    const std::vector<Alert> alerts =
        m_monitor.Observe(report, stockLevels(settings.stockAlertLevel), settings.stockAlertLevel);
    if (m_ports.showPass) {
        m_ports.showPass({PassStatusText(report), m_monitor.WarningText()});
    }
    std::vector<std::string> texts;
    for (const Alert& alert : alerts) {
        if (m_ports.raise) {
            m_ports.raise(alert);
        }
        texts.push_back(alert.text);
    }
    // A burst of conditions in one pass goes as one message.
    if (!texts.empty() && m_ports.webhook) {
        const std::vector<AlertChannel> destinations =
            AlertDestinations(settings, m_ports.ownSettings ? ReadChannels(*m_ports.ownSettings)
                                                            : std::vector<AlertChannel>{});
        if (!destinations.empty()) {
            m_ports.webhook->Enqueue({destinations, std::move(texts), false});
        }
    }
}

std::vector<AlertChannel> PassAlerts::Destinations() const {
    return AlertDestinations(m_ports.settings->ReadAlertSettings(),
                             m_ports.ownSettings ? ReadChannels(*m_ports.ownSettings)
                                                 : std::vector<AlertChannel>{});
}

void PassAlerts::SendTest(std::vector<AlertChannel> channels) {
    m_ports.webhook->Enqueue({std::move(channels), {std::string(text::kAlertTestText.gbk)}, true});
}

std::string NickMemo::FetchSellerNick() {
    std::string nick = m_inner.FetchSellerNick();
    if (!nick.empty()) {
        std::lock_guard lock(m_mutex);
        m_last = nick;
    }
    return nick;
}

bool NickMemo::SendChatMessage(std::string_view sellerNick, std::string_view buyerNick,
                               std::string_view message) {
    return m_inner.SendChatMessage(sellerNick, buyerNick, message);
}

std::string NickMemo::LastNick() const {
    std::lock_guard lock(m_mutex);
    return m_last;
}

std::int64_t SteadySeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace quorvel::delivery
