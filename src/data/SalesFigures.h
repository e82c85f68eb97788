// The shop's figures counted from the delivered records (one record per key) and the amount the
// journal keeps per order: orders, keys and turnover per day and per item, and how long each
// item's stock lasts at the recent rate. Counted afresh from the records each time, never kept
// in a counter of its own, so the figures cannot drift from what was delivered.
//
// Pure; texts are GBK.
#pragma once

#include "data/CsvExport.h"
#include "data/Records.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::data {

// A delivery time read whole: 2013年1月5日9时3分7秒, with the trailing zero parts of the time
// left out as they are stored (2013年1月5日 is midnight).
struct DeliveryMoment {
    CalendarDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
    auto operator<=>(const DeliveryMoment&) const = default;
};

// nullopt when the text is not a delivery time (older or hand-edited records).
std::optional<DeliveryMoment> ReadDeliveryMoment(std::string_view deliveredAt);
// "YYYY-MM-DD HH:MM:SS", which a spreadsheet sorts; nullopt when unreadable.
std::optional<std::string> SortableDeliveryTime(std::string_view deliveredAt);

// Days since 1970-01-01 of a calendar date, and back (proleptic Gregorian).
std::int64_t DayNumber(const CalendarDate& date);
CalendarDate DateOfDay(std::int64_t dayNumber);

struct DayFigures {
    std::int64_t orders = 0;
    std::int64_t keys = 0;
    double amount = 0; // yuan
    DayFigures& operator+=(const DayFigures& other);
    bool operator==(const DayFigures&) const = default;
};

// An order's amount as the journal keeps it (decimal text); nullopt when it is not a number.
std::optional<double> ReadAmount(std::string_view text);

struct SalesFigures {
    std::map<CalendarDate, DayFigures> byDay;
    std::map<std::string, std::map<CalendarDate, DayFigures>> byItem;
    DayFigures unknownTime;            // records whose 发货时间 cannot be read ("时间未知")
    std::int64_t amountsNotNumber = 0; // orders counted with 0 because the amount is not a number
    std::int64_t amountsMissing = 0;   // orders delivered before the journal kept amounts

    // Sum over [from, to], both included; of one item when `item` is given.
    DayFigures Between(CalendarDate from, CalendarDate to, const std::string* item = nullptr) const;
};

// Keys are records; an order counts once, on the day of its first record, with the amount the
// journal holds for its order number (`amounts`: order number -> decimal text).
SalesFigures CountSales(const std::vector<DeliveredRecord>& records,
                        const std::map<std::string, std::string>& amounts);

// The first day of the week (Monday) and of the month holding `today`.
CalendarDate WeekStart(CalendarDate today);
CalendarDate MonthStart(CalendarDate today);

// How long an item's stock lasts at the average rate of the last `days` days (today included).
struct Runway {
    double keysPerDay = 0;
    std::optional<double> daysLeft; // nullopt: nothing sold in those days
};
Runway StockRunway(const SalesFigures& figures, const std::string& item, std::int64_t inStock,
                   CalendarDate today, int days = 7);
// "约 2 天后售罄", "不足 1 天即售罄" (GBK); empty when nothing sold lately.
std::string RunwayText(const Runway& runway);

} // namespace quorvel::data
