// The alert rules on a clock the test moves: start and clear once, a holding condition again
// only after an hour, low stock once per crossing of the threshold.
#include "delivery/Alerts.h"

#include "text/Texts.h"

#include <gtest/gtest.h>

namespace quorvel::delivery {
namespace {

namespace t = quorvel::text;

const std::string kMonthCard = "\xD4\xC2\xBF\xA8"; // 月卡

PassReport readAs(ListRead read) {
    PassReport report;
    report.listRead = read;
    return report;
}

struct Rig {
    std::int64_t now = 1000;
    AlertMonitor monitor{[this] { return now; }};

    std::vector<Alert>
    pass(const PassReport& report,
         std::optional<std::vector<StockLevel>> stock = std::vector<StockLevel>{},
         std::int32_t level = 5) {
        return monitor.Observe(report, stock, level);
    }
    std::vector<AlertKind>
    kinds(const PassReport& report,
          std::optional<std::vector<StockLevel>> stock = std::vector<StockLevel>{},
          std::int32_t level = 5) {
        std::vector<AlertKind> out;
        for (const Alert& a : pass(report, std::move(stock), level))
            out.push_back(a.kind);
        return out;
    }
};

using Kinds = std::vector<AlertKind>;
constexpr auto kStart = AlertKind::Started;
constexpr auto kRepeat = AlertKind::Repeated;
constexpr auto kClear = AlertKind::Cleared;

TEST(AlertRules, SessionConditionsStartRepeatHourlyAndClearOnlyOnATrustedRead) {
    struct Case {
        ListRead holding;
        AlertCondition condition;
    };
    for (const Case c : {Case{ListRead::LoginPage, AlertCondition::LoggedOut},
                         Case{ListRead::Unreadable, AlertCondition::PageUnreadable}}) {
        Rig rig;
        const auto first = rig.pass(readAs(c.holding));
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].condition, c.condition);
        EXPECT_EQ(first[0].kind, kStart);
        rig.now += 3599; // passes every few seconds for nearly an hour: silence
        EXPECT_EQ(rig.kinds(readAs(c.holding)), Kinds{});
        rig.now += 1;
        EXPECT_EQ(rig.kinds(readAs(c.holding)), Kinds{kRepeat});
        rig.now += 600;
        EXPECT_EQ(rig.kinds(readAs(c.holding)), Kinds{});
        // A failed fetch says nothing either way.
        EXPECT_EQ(rig.kinds(readAs(ListRead::FetchFailed)), Kinds{});
        EXPECT_NE(rig.monitor.WarningText(), "");
        EXPECT_EQ(rig.kinds(readAs(ListRead::Trusted)), Kinds{kClear});
        EXPECT_EQ(rig.kinds(readAs(ListRead::Trusted)), Kinds{});
        EXPECT_EQ(rig.monitor.WarningText(), "");
        EXPECT_EQ(rig.kinds(readAs(c.holding)), Kinds{kStart}) << "a new start after a clear";
    }
}

// An item's own level overrides the shop's both ways (higher, lower, 0 = off for it alone),
// and the alert says how long the stock lasts when that is known.
TEST(AlertRules, AnItemsOwnLevelOverridesTheShopsAndTheAlertSaysTheDaysLeft) {
    Rig rig;
    const PassReport trusted = readAs(ListRead::Trusted);
    const std::string week = "\xD6\xDC\xBF\xA8";                              // 周卡
    const std::string runway = "\xD4\xBC 2 \xCC\xEC\xBA\xF3\xCA\xDB\xC7\xEC"; // 约 2 天后售罄
    const auto stock = [&](std::int64_t month, std::int64_t weekCount) {
        return std::vector<StockLevel>{{kMonthCard, month, 20, runway}, {week, weekCount, 0, ""}};
    };
    // 月卡 at 10 is low for its own 20 though the shop's level is 5; 周卡 at 1 is off.
    const auto alerts = rig.pass(trusted, stock(10, 1), 5);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].subject, kMonthCard);
    EXPECT_EQ(alerts[0].text, std::string(t::kAlertLowHead.gbk) + kMonthCard +
                                  std::string(t::kAlertRemaining.gbk) + "10" +
                                  std::string(t::kAlertLevelHead.gbk) + "20" +
                                  std::string(t::kAlertLevelTail.gbk) +
                                  std::string(t::kAlertRunwayJoin.gbk) + runway);
    EXPECT_EQ(rig.kinds(trusted, stock(21, 1), 5), Kinds{kClear});
    // An item with a lower level of its own stays quiet where the shop's would fire.
    Rig other;
    const std::vector<StockLevel> lower = {{kMonthCard, 4, 2, ""}};
    EXPECT_EQ(other.kinds(trusted, lower, 5), Kinds{});
    // Without a level of its own the shop's holds, as before.
    const std::vector<StockLevel> plain = {{kMonthCard, 4, std::nullopt, ""}};
    EXPECT_EQ(other.kinds(trusted, plain, 5), Kinds{kStart});
}

TEST(AlertRules, LowStockFiresOncePerCrossingAndNeverRepeats) {
    Rig rig;
    const PassReport trusted = readAs(ListRead::Trusted);
    auto at = [](std::int64_t n) {
        return std::vector<StockLevel>{{kMonthCard, n, std::nullopt, ""}};
    };
    EXPECT_EQ(rig.kinds(trusted, at(6)), Kinds{});
    const auto crossing = rig.pass(trusted, at(5));
    ASSERT_EQ(crossing.size(), 1u);
    EXPECT_EQ(crossing[0].condition, AlertCondition::LowStock);
    EXPECT_EQ(crossing[0].text, std::string(t::kAlertLowHead.gbk) + kMonthCard +
                                    std::string(t::kAlertRemaining.gbk) + "5" +
                                    std::string(t::kAlertLevelHead.gbk) + "5" +
                                    std::string(t::kAlertLevelTail.gbk));
    EXPECT_EQ(rig.kinds(trusted, at(3)), Kinds{});
    rig.now += 5 * 3600;
    EXPECT_EQ(rig.kinds(trusted, at(0)), Kinds{}) << "low stock stays quiet while it holds";
    EXPECT_EQ(rig.kinds(trusted, std::nullopt), Kinds{}) << "an uncounted stock changes nothing";
    EXPECT_EQ(rig.kinds(trusted, at(6)), Kinds{kClear});
    EXPECT_EQ(rig.kinds(trusted, at(6)), Kinds{});
    EXPECT_EQ(rig.kinds(trusted, at(4)), Kinds{kStart}) << "the next crossing";
    // Switched off (0): forgotten without a word, and nothing fires.
    EXPECT_EQ(rig.kinds(trusted, at(0), 0), Kinds{});
    EXPECT_EQ(rig.monitor.WarningText(), "");
    // An item no longer watched is forgotten quietly too.
    EXPECT_EQ(rig.kinds(trusted, at(1)), Kinds{kStart});
    EXPECT_EQ(rig.kinds(trusted, std::vector<StockLevel>{}), Kinds{});
    EXPECT_EQ(rig.monitor.WarningText(), "");
}

TEST(AlertRules, ImClientFailsAfterThreeRefusedHandOversInARowAcrossPasses) {
    Rig rig;
    PassReport r = readAs(ListRead::Trusted);
    r.messageHandovers = {false, false};
    EXPECT_EQ(rig.kinds(r), Kinds{});
    r.messageHandovers = {};
    EXPECT_EQ(rig.kinds(r), Kinds{}) << "a pass without hand-overs keeps the count";
    r.messageHandovers = {false};
    EXPECT_EQ(rig.kinds(r), Kinds{kStart});
    r.messageHandovers = {true, false};
    EXPECT_EQ(rig.kinds(r), Kinds{kClear}) << "one taken message resets the run";
    r.messageHandovers = {false, false, true, false};
    EXPECT_EQ(rig.kinds(r), Kinds{});
}

TEST(AlertRules, WaitingForStockNamesItemNeededAndStockAndClearsOnATrustedList) {
    Rig rig;
    PassReport r = readAs(ListRead::Trusted);
    r.shortages = {{kMonthCard, 3, 1}, {kMonthCard, 2, 1}};
    const auto started = rig.pass(r);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].subject, kMonthCard);
    EXPECT_EQ(started[0].text, std::string(t::kAlertWaitingHead.gbk) + kMonthCard +
                                   std::string(t::kAlertNeeded.gbk) + "5" +
                                   std::string(t::kAlertInStock.gbk) + "1" +
                                   std::string(t::kAlertUnit.gbk));
    EXPECT_EQ(rig.kinds(readAs(ListRead::FetchFailed)), Kinds{});
    EXPECT_EQ(rig.kinds(readAs(ListRead::Trusted)), Kinds{kClear});
}

TEST(AlertRules, OrdersNeedingTheSellerAreNamedOnceAndShowOnTheWarningLineForThatPass) {
    Rig rig;
    PassReport r = readAs(ListRead::Trusted);
    r.needsSeller = {"1001", "1002"};
    const auto alerts = rig.pass(r);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, std::string(t::kAlertNeedsSellerHead.gbk) + "1001" +
                                  std::string(t::kListJoin.gbk) + "1002");
    EXPECT_EQ(rig.monitor.WarningText(),
              std::string(t::kWarningHead.gbk) + std::string(t::kConditionNeedsSeller.gbk));
    EXPECT_EQ(rig.kinds(readAs(ListRead::Trusted)), Kinds{});
    EXPECT_EQ(rig.monitor.WarningText(), "");
}

TEST(AlertRules, AFailedDailyBackupHoldsUntilABackupWorks) {
    Rig rig;
    PassReport failed = readAs(ListRead::Trusted);
    failed.backup =
        data::BackupResult{data::BackupResult::Problem::DiskFull, "disk full", {}, 0, 0};
    const auto alerts = rig.pass(failed);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].condition, AlertCondition::BackupFailed);
    EXPECT_EQ(alerts[0].text,
              std::string(t::kAlertBackupHead.gbk) + std::string(t::kAlertBackupDiskFull.gbk));
    // Passes without a backup due say nothing either way; the warning line keeps it.
    EXPECT_EQ(rig.kinds(readAs(ListRead::Trusted)), Kinds{});
    EXPECT_NE(rig.monitor.WarningText().find(t::kConditionBackupFailed.gbk), std::string::npos);
    rig.now += 3600;
    EXPECT_EQ(rig.kinds(failed), Kinds{kRepeat});
    PassReport worked = readAs(ListRead::Trusted);
    worked.backup = data::BackupResult{};
    EXPECT_EQ(rig.kinds(worked), Kinds{kClear});
    EXPECT_EQ(rig.monitor.WarningText(), "");
}

TEST(AlertRules, StatusLineOfAPass) {
    PassReport r;
    r.startedAt = ClockSeconds({2026, 12, 12, 18, 2, 3});
    r.orders.resize(5, OrderReport{OrderEntry{}, OrderOutcome::Delivered});
    r.delivered = 3;
    r.shortages = {{kMonthCard, 1, 0}};
    EXPECT_EQ(PassStatusText(r),
              "18:02:03 \xB6\xC1\xB5\xBD 5 \xB5\xA5\xA3\xAC\xB7\xA2\xBB\xF5 3 "
              "\xB5\xA5\xA3\xAC\xC8\xB1\xBB\xF5 1 \xB5\xA5\xA3\xAC\xCA\xA7"
              "\xB0\xDC 0 \xB5\xA5"); // 18:02:03 读到 5 单，发货 3 单，缺货 1 单，失败 0 单
}

} // namespace
} // namespace quorvel::delivery
