// What the seller is told about the passes: the conditions a pass shows (logged out, page not
// readable, IM client failing, waiting for stock, low stock, orders that need the seller) and
// the rules that keep the alerts few: one when a condition starts, one when it clears, a
// holding condition again at most once an hour, low stock once per crossing of the threshold.
//
// Pure logic on a clock it is given; texts are GBK. Never names a card number or password.
// Thread-safe: no; one monitor is fed by one pass at a time.
#pragma once

#include "delivery/DeliveryCycle.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::delivery {

enum class AlertCondition {
    LoggedOut,
    PageUnreadable,
    ImFailing,
    WaitingForStock,
    LowStock,
    NeedsSeller,
    BackupFailed,
};

enum class AlertKind { Started, Repeated, Cleared };

struct Alert {
    AlertCondition condition;
    AlertKind kind;
    std::string subject; // the item (stock conditions) or order number (needs the seller)
    std::string text;    // what the seller reads, GBK
};

// A watched item and the keys the stock holds for it.
struct StockLevel {
    std::string item;
    std::int64_t inStock = 0;
    std::optional<std::int32_t> level; // the item's own alert level, over the shop's
    std::string runway; // "约 2 天后售罄" (GBK), said in the alert; may be empty
};

// The IM client counts as failing after this many hand-overs in a row were refused.
inline constexpr int kImFailuresInARow = 3;
inline constexpr std::int64_t kRepeatSeconds = 3600;

// The short name of a condition for the warning line ("登录已失效", ...).
std::string_view ConditionName(AlertCondition condition);

// The status line of a pass: "18:02:03 读到 5 单，发货 3 单，缺货 1 单，失败 0 单".
std::string PassStatusText(const PassReport& report);

class AlertMonitor {
  public:
    using Now = std::function<std::int64_t()>; // seconds, never falling

    explicit AlertMonitor(Now now, std::int64_t repeatSeconds = kRepeatSeconds);

    // Feeds one pass. `stock` holds the watched items with their counts, nullopt when the stock
    // could not be counted; `stockAlertLevel` 0 switches low-stock alerts off. Answers the
    // alerts to send, in condition order.
    std::vector<Alert> Observe(const PassReport& report,
                               const std::optional<std::vector<StockLevel>>& stock,
                               std::int32_t stockAlertLevel);

    // "警告：" and the names of the conditions holding now (and of the last pass's orders that
    // need the seller); empty when nothing holds.
    std::string WarningText() const;

  private:
    using Key = std::pair<AlertCondition, std::string>;
    struct Held {
        std::int64_t lastSent = 0;
    };
    struct Update {
        AlertCondition condition;
        std::string subject;
        std::optional<bool> holds; // nullopt: this pass cannot tell
        std::string startText;
        std::string clearText;
        bool repeats = true;
    };

    void apply(const Update& update, std::vector<Alert>& out);
    void observeSession(const PassReport& report, std::vector<Alert>& out);
    void observeIm(const PassReport& report, std::vector<Alert>& out);
    void observeShortages(const PassReport& report, std::vector<Alert>& out);
    void observeLowStock(const std::optional<std::vector<StockLevel>>& stock, std::int32_t level,
                         std::vector<Alert>& out);
    void observeNeedsSeller(const PassReport& report, std::vector<Alert>& out);
    void observeBackup(const PassReport& report, std::vector<Alert>& out);
    // Forgets, without an alert, the held keys of a condition whose subject is not in `keep`.
    void forget(AlertCondition condition, const std::vector<std::string>& keep);

    Now m_now;
    std::int64_t m_repeatSeconds;
    std::map<Key, Held> m_held;
    int m_refusedInARow = 0;
    bool m_lastPassNeedsSeller = false;
};

} // namespace quorvel::delivery
