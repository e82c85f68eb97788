#include "data/SalesFigures.h"

#include "text/Gbk.h"

#include <gtest/gtest.h>

namespace quorvel::data {
namespace {

DeliveredRecord Key(std::string item, std::string order, std::string at) {
    DeliveredRecord r;
    r.itemName = std::move(item);
    r.orderNumber = std::move(order);
    r.quantity = "1";
    r.deliveredAt = std::move(at);
    return r;
}

std::string At(int y, int mo, int d, int h, int mi, int s) {
    return text::DeliveryTimeText(y, mo, d, h, mi, s);
}

TEST(SalesFiguresTest, ReadsEveryStoredFormOfTheTimeAndRefusesOthers) {
    struct Case {
        std::string text;
        std::optional<std::string> sortable;
    };
    const Case cases[] = {
        {At(2013, 1, 5, 9, 3, 7), "2013-01-05 09:03:07"},
        {At(2013, 1, 5, 0, 0, 0), "2013-01-05 00:00:00"}, // midnight: the date alone
        {At(2013, 12, 31, 23, 0, 0), "2013-12-31 23:00:00"},
        {At(2024, 2, 29, 23, 59, 0), "2024-02-29 23:59:00"},
        {"", std::nullopt},
        {"2013-01-05 09:03:07", std::nullopt},
        {At(2013, 2, 30, 1, 0, 0), std::nullopt}, // no such day
        {At(2013, 1, 5, 25, 0, 0), std::nullopt},
        {At(2013, 1, 5, 9, 3, 7) + "x", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SortableDeliveryTime(c.text), c.sortable) << c.text;
    }
}

TEST(SalesFiguresTest, CountsADayFromTheRecordsAcrossMidnight) {
    // Order A (2 keys) just before midnight, order B (3 keys) across midnight counts on the day
    // of its first key, order C after midnight, a hand-edited record with an unreadable time.
    const std::vector<DeliveredRecord> records = {
        Key("月卡", "A", At(2026, 3, 9, 23, 58, 0)),
        Key("月卡", "A", At(2026, 3, 9, 23, 58, 0)),
        Key("周卡", "B", At(2026, 3, 9, 23, 59, 59)),
        Key("周卡", "B", At(2026, 3, 10, 0, 0, 0)),
        Key("周卡", "B", At(2026, 3, 10, 0, 0, 1)),
        Key("月卡", "C", At(2026, 3, 10, 8, 0, 0)),
        Key("月卡", "D", "昨天晚上"),
    };
    const std::map<std::string, std::string> amounts = {
        {"A", "60"}, {"B", "37.5"}, {"C", "abc"}, {"D", "5"}};
    const SalesFigures f = CountSales(records, amounts);

    const CalendarDate ninth{2026, 3, 9}, tenth{2026, 3, 10};
    EXPECT_EQ(f.byDay.at(ninth), (DayFigures{2, 3, 97.5}));
    EXPECT_EQ(f.byDay.at(tenth), (DayFigures{1, 3, 0})); // C's amount is not a number: 0
    EXPECT_EQ(f.unknownTime, (DayFigures{1, 1, 5}));
    EXPECT_EQ(f.amountsNotNumber, 1);
    EXPECT_EQ(f.amountsMissing, 0);
    EXPECT_EQ(f.Between(ninth, tenth), (DayFigures{3, 6, 97.5}));
    const std::string weekCard = "周卡";
    EXPECT_EQ(f.Between(tenth, tenth, &weekCard), (DayFigures{0, 2, 0}));
    EXPECT_EQ(f.Between(ninth, ninth, &weekCard), (DayFigures{1, 1, 37.5}));

    // An order the journal has no amount for counts 0 and is told apart from a bad amount.
    const SalesFigures none = CountSales(records, {});
    EXPECT_EQ(none.amountsMissing, 4);
    EXPECT_EQ(none.Between(ninth, tenth).amount, 0);
}

TEST(SalesFiguresTest, WeekAndMonthStart) {
    EXPECT_EQ(WeekStart({2026, 3, 10}), (CalendarDate{2026, 3, 9})); // Tuesday -> Monday
    EXPECT_EQ(WeekStart({2026, 3, 9}), (CalendarDate{2026, 3, 9}));  // a Monday
    EXPECT_EQ(WeekStart({2026, 3, 1}), (CalendarDate{2026, 2, 23})); // Sunday, across months
    EXPECT_EQ(MonthStart({2026, 3, 10}), (CalendarDate{2026, 3, 1}));
    EXPECT_EQ(DateOfDay(DayNumber({2000, 2, 29}) + 1), (CalendarDate{2000, 3, 1}));
}

TEST(SalesFiguresTest, RunwayAtTheRateOfTheLastSevenDays) {
    std::vector<DeliveredRecord> records;
    // 14 keys of 月卡 over the seven days up to 3-10 (2 a day); 50 keys ten days earlier do not
    // count; 周卡 sold nothing lately.
    for (int day = 4; day <= 10; ++day) {
        for (int k = 0; k < 2; ++k) {
            records.push_back(Key("月卡", "m" + std::to_string(day) + std::to_string(k),
                                  At(2026, 3, day, 12, 0, 0)));
        }
    }
    for (int k = 0; k < 50; ++k) {
        records.push_back(Key("月卡", "old" + std::to_string(k), At(2026, 2, 25, 12, 0, 0)));
    }
    records.push_back(Key("周卡", "w", At(2026, 2, 1, 12, 0, 0)));
    const SalesFigures f = CountSales(records, {});
    const Runway month = StockRunway(f, "月卡", 5, {2026, 3, 10});
    EXPECT_DOUBLE_EQ(month.keysPerDay, 2.0);
    ASSERT_TRUE(month.daysLeft);
    EXPECT_DOUBLE_EQ(*month.daysLeft, 2.5);
    EXPECT_FALSE(StockRunway(f, "周卡", 5, {2026, 3, 10}).daysLeft);
    EXPECT_FALSE(StockRunway(f, "没有的", 5, {2026, 3, 10}).daysLeft);
}

TEST(SalesFiguresTest, AmountsMustBeWholeNumbers) {
    EXPECT_EQ(ReadAmount("37.5"), 37.5);
    EXPECT_EQ(ReadAmount("0"), 0.0);
    EXPECT_FALSE(ReadAmount(""));
    EXPECT_FALSE(ReadAmount("12元"));
    EXPECT_FALSE(ReadAmount("nan"));
    EXPECT_FALSE(ReadAmount(" 3"));
}

} // namespace
} // namespace quorvel::data
