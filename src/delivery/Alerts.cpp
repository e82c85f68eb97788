#include "delivery/Alerts.h"

#include "delivery/LocalClock.h"
#include "text/Gbk.h"
#include "text/Texts.h"

#include <algorithm>

namespace quorvel::delivery {

namespace t = quorvel::text;

namespace {

std::string number(std::int64_t value) {
    return t::IntToText(value);
}

std::optional<bool> sessionLost(const PassReport& report) {
    if (report.listRead == ListRead::LoginPage || report.nickLoginPage) {
        return true;
    }
    if (report.listRead == ListRead::Trusted) {
        return false;
    }
    return std::nullopt;
}

std::optional<bool> pageUnreadable(const PassReport& report) {
    switch (report.listRead) {
    case ListRead::Unreadable:
        return true;
    case ListRead::Trusted:
        return false;
    case ListRead::LoginPage:
    case ListRead::FetchFailed:
        break;
    }
    return std::nullopt;
}

} // namespace

std::string_view ConditionName(AlertCondition condition) {
    switch (condition) {
    case AlertCondition::LoggedOut:
        return t::kConditionLoggedOut.gbk;
    case AlertCondition::PageUnreadable:
        return t::kConditionPageUnreadable.gbk;
    case AlertCondition::ImFailing:
        return t::kConditionImFailing.gbk;
    case AlertCondition::WaitingForStock:
        return t::kConditionWaitingForStock.gbk;
    case AlertCondition::LowStock:
        return t::kConditionLowStock.gbk;
    case AlertCondition::BackupFailed:
        return t::kConditionBackupFailed.gbk;
    case AlertCondition::NeedsSeller:
        break;
    }
    return t::kConditionNeedsSeller.gbk;
}

std::string PassStatusText(const PassReport& report) {
    std::string line = TimeOfDayText(report.startedAt);
    line.append(t::kPassRead.gbk).append(number(static_cast<std::int64_t>(report.orders.size())));
    line.append(t::kPassDelivered.gbk).append(number(report.delivered));
    line.append(t::kPassShort.gbk)
        .append(number(static_cast<std::int64_t>(report.shortages.size())));
    line.append(t::kPassFailed.gbk).append(number(report.failed));
    line.append(t::kPassTail.gbk);
    return line;
}

AlertMonitor::AlertMonitor(Now now, std::int64_t repeatSeconds)
    : m_now(std::move(now)), m_repeatSeconds(repeatSeconds) {}

std::vector<Alert> AlertMonitor::Observe(const PassReport& report,
                                         const std::optional<std::vector<StockLevel>>& stock,
                                         std::int32_t stockAlertLevel) {
    std::vector<Alert> out;
    observeSession(report, out);
    observeIm(report, out);
    observeShortages(report, out);
    observeLowStock(stock, stockAlertLevel, out);
    observeNeedsSeller(report, out);
    observeBackup(report, out);
    return out;
}

void AlertMonitor::apply(const Update& u, std::vector<Alert>& out) {
    if (!u.holds) {
        return;
    }
    const Key key{u.condition, u.subject};
    const auto held = m_held.find(key);
    const std::int64_t now = m_now();
    if (*u.holds && held == m_held.end()) {
        m_held[key] = Held{now};
        out.push_back({u.condition, AlertKind::Started, u.subject, u.startText});
    } else if (*u.holds && u.repeats && now - held->second.lastSent >= m_repeatSeconds) {
        held->second.lastSent = now;
        out.push_back({u.condition, AlertKind::Repeated, u.subject,
                       std::string(t::kAlertRepeatHead.gbk) + u.startText});
    } else if (!*u.holds && held != m_held.end()) {
        m_held.erase(held);
        out.push_back({u.condition, AlertKind::Cleared, u.subject, u.clearText});
    }
}

void AlertMonitor::observeSession(const PassReport& report, std::vector<Alert>& out) {
    apply({AlertCondition::LoggedOut,
           {},
           sessionLost(report),
           std::string(t::kAlertLoggedOut.gbk),
           std::string(t::kAlertLoggedOutClear.gbk)},
          out);
    apply({AlertCondition::PageUnreadable,
           {},
           pageUnreadable(report),
           std::string(t::kAlertPageUnreadable.gbk),
           std::string(t::kAlertPageUnreadableClear.gbk)},
          out);
}

void AlertMonitor::observeIm(const PassReport& report, std::vector<Alert>& out) {
    if (report.messageHandovers.empty()) {
        return; // nothing was handed over: the client's state is unknown
    }
    for (const bool taken : report.messageHandovers) {
        m_refusedInARow = taken ? 0 : m_refusedInARow + 1;
    }
    apply({AlertCondition::ImFailing,
           {},
           m_refusedInARow >= kImFailuresInARow,
           std::string(t::kAlertImFailing.gbk),
           std::string(t::kAlertImFailingClear.gbk)},
          out);
}

void AlertMonitor::observeShortages(const PassReport& report, std::vector<Alert>& out) {
    // Per item: the keys all its waiting orders need, and the fewest the stock held.
    std::map<std::string, StockShortage> byItem;
    for (const StockShortage& s : report.shortages) {
        auto [entry, fresh] = byItem.try_emplace(s.itemTitle, s);
        if (!fresh) {
            entry->second.needed += s.needed;
            entry->second.inStock = std::min(entry->second.inStock, s.inStock);
        }
    }
    for (const auto& [item, s] : byItem) {
        std::string text(t::kAlertWaitingHead.gbk);
        text.append(item).append(t::kAlertNeeded.gbk).append(number(s.needed));
        text.append(t::kAlertInStock.gbk).append(number(s.inStock)).append(t::kAlertUnit.gbk);
        apply({AlertCondition::WaitingForStock, item, true, text, {}}, out);
    }
    // Only a list the marketplace vouched for tells that an item no longer waits.
    if (report.listRead != ListRead::Trusted) {
        return;
    }
    std::vector<Key> cleared;
    for (const auto& [key, held] : m_held) {
        if (key.first == AlertCondition::WaitingForStock && !byItem.count(key.second)) {
            cleared.push_back(key);
        }
    }
    for (const Key& key : cleared) {
        apply({AlertCondition::WaitingForStock,
               key.second,
               false,
               {},
               std::string(t::kAlertWaitingClearHead.gbk) + key.second},
              out);
    }
}

void AlertMonitor::observeLowStock(const std::optional<std::vector<StockLevel>>& stock,
                                   std::int32_t level, std::vector<Alert>& out) {
    if (!stock) {
        return;
    }
    // An item's own level overrides the shop's; 0 switches the alert off for it.
    std::vector<std::string> watched;
    for (const StockLevel& s : *stock) {
        if (s.level.value_or(level) > 0) {
            watched.push_back(s.item);
        }
    }
    // Items no longer watched, or whose alert is off, are forgotten quietly.
    forget(AlertCondition::LowStock, watched);
    for (const StockLevel& s : *stock) {
        const std::int32_t itemLevel = s.level.value_or(level);
        if (itemLevel <= 0) {
            continue;
        }
        std::string low(t::kAlertLowHead.gbk);
        low.append(s.item).append(t::kAlertRemaining.gbk).append(number(s.inStock));
        low.append(t::kAlertLevelHead.gbk).append(number(itemLevel)).append(t::kAlertLevelTail.gbk);
        if (!s.runway.empty()) {
            low.append(t::kAlertRunwayJoin.gbk).append(s.runway);
        }
        std::string restocked(t::kAlertLowClearHead.gbk);
        restocked.append(s.item).append(t::kAlertNow.gbk).append(number(s.inStock));
        restocked.append(t::kAlertUnit.gbk);
        apply({AlertCondition::LowStock, s.item, s.inStock <= itemLevel, low, restocked, false},
              out);
    }
}

void AlertMonitor::observeNeedsSeller(const PassReport& report, std::vector<Alert>& out) {
    // An order reaches that state once: an event, not a condition that clears.
    m_lastPassNeedsSeller = !report.needsSeller.empty();
    if (!m_lastPassNeedsSeller) {
        return;
    }
    std::string text(t::kAlertNeedsSellerHead.gbk);
    for (std::size_t i = 0; i < report.needsSeller.size(); ++i) {
        if (i > 0) {
            text.append(t::kListJoin.gbk);
        }
        text.append(report.needsSeller[i]);
    }
    out.push_back({AlertCondition::NeedsSeller, AlertKind::Started, {}, text});
}

void AlertMonitor::observeBackup(const PassReport& report, std::vector<Alert>& out) {
    if (!report.backup) {
        return; // none was due: the last outcome holds
    }
    std::string text(t::kAlertBackupHead.gbk);
    switch (report.backup->problem) {
    case data::BackupResult::Problem::DiskFull:
        text.append(t::kAlertBackupDiskFull.gbk);
        break;
    case data::BackupResult::Problem::CannotCreate:
        text.append(t::kAlertBackupCannotCreate.gbk);
        break;
    case data::BackupResult::Problem::SourceUnreadable:
    case data::BackupResult::Problem::NothingToBackUp:
        text.append(t::kAlertBackupUnreadable.gbk);
        break;
    default:
        text.append(t::kAlertBackupOther.gbk);
        break;
    }
    apply({AlertCondition::BackupFailed,
           {},
           !report.backup->ok(),
           text,
           std::string(t::kAlertBackupClear.gbk)},
          out);
}

void AlertMonitor::forget(AlertCondition condition, const std::vector<std::string>& keep) {
    std::erase_if(m_held, [&](const auto& entry) {
        return entry.first.first == condition &&
               std::find(keep.begin(), keep.end(), entry.first.second) == keep.end();
    });
}

std::string AlertMonitor::WarningText() const {
    std::vector<AlertCondition> holding;
    for (const auto& [key, held] : m_held) {
        if (std::find(holding.begin(), holding.end(), key.first) == holding.end()) {
            holding.push_back(key.first);
        }
    }
    if (m_lastPassNeedsSeller) {
        holding.push_back(AlertCondition::NeedsSeller);
    }
    if (holding.empty()) {
        return {};
    }
    std::string text(t::kWarningHead.gbk);
    for (std::size_t i = 0; i < holding.size(); ++i) {
        if (i > 0) {
            text.append(t::kListJoin.gbk);
        }
        text.append(ConditionName(holding[i]));
    }
    return text;
}

} // namespace quorvel::delivery
