#include "data/SalesFigures.h"

#include "text/Texts.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_set>

namespace quorvel::data {

namespace {

// The decimal number at `pos` followed by the marker; moves pos past both.
std::optional<int> numberBefore(std::string_view text, std::size_t& pos, std::string_view marker) {
    int value = 0;
    std::size_t digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 6) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    if (digits == 0 || text.substr(pos, marker.size()) != marker) {
        return std::nullopt;
    }
    pos += marker.size();
    return value;
}

bool validDate(const CalendarDate& d) {
    if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1) {
        return false;
    }
    return DateOfDay(DayNumber(d)) == d;
}

} // namespace

std::optional<DeliveryMoment> ReadDeliveryMoment(std::string_view deliveredAt) {
    std::size_t pos = 0;
    DeliveryMoment moment;
    const auto year = numberBefore(deliveredAt, pos, text::kYear.gbk);
    const auto month = year ? numberBefore(deliveredAt, pos, text::kMonth.gbk) : std::nullopt;
    const auto day = month ? numberBefore(deliveredAt, pos, text::kDay.gbk) : std::nullopt;
    if (!day) {
        return std::nullopt;
    }
    moment.date = CalendarDate{*year, *month, *day};
    // The time's parts in order, each optional only at the end: 9时, 9时3分, 9时3分7秒.
    const std::string_view markers[] = {text::kHour.gbk, text::kMinute.gbk, text::kSecond.gbk};
    int* const parts[] = {&moment.hour, &moment.minute, &moment.second};
    const int limits[] = {23, 59, 59};
    for (int i = 0; i < 3 && pos < deliveredAt.size(); ++i) {
        const auto value = numberBefore(deliveredAt, pos, markers[i]);
        if (!value || *value > limits[i]) {
            return std::nullopt;
        }
        *parts[i] = *value;
    }
    if (pos != deliveredAt.size() || !validDate(moment.date)) {
        return std::nullopt;
    }
    return moment;
}

std::optional<std::string> SortableDeliveryTime(std::string_view deliveredAt) {
    const auto m = ReadDeliveryMoment(deliveredAt);
    if (!m) {
        return std::nullopt;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", m->date.year % 10000,
                  m->date.month, m->date.day, m->hour, m->minute, m->second);
    return std::string(buffer);
}

// Days from civil (Howard Hinnant's algorithm).
std::int64_t DayNumber(const CalendarDate& date) {
    const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t m = date.month;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CalendarDate DateOfDay(std::int64_t dayNumber) {
    const std::int64_t z = dayNumber + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp + (mp < 10 ? 3 : -9);
    const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return CalendarDate{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

DayFigures& DayFigures::operator+=(const DayFigures& other) {
    orders += other.orders;
    keys += other.keys;
    amount += other.amount;
    return *this;
}

std::optional<double> ReadAmount(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

DayFigures SalesFigures::Between(CalendarDate from, CalendarDate to,
                                 const std::string* item) const {
    const std::map<CalendarDate, DayFigures>* days = &byDay;
    if (item != nullptr) {
        const auto found = byItem.find(*item);
        if (found == byItem.end()) {
            return {};
        }
        days = &found->second;
    }
    DayFigures sum;
    for (auto it = days->lower_bound(from); it != days->end() && it->first <= to; ++it) {
        sum += it->second;
    }
    return sum;
}

SalesFigures CountSales(const std::vector<DeliveredRecord>& records,
                        const std::map<std::string, std::string>& amounts) {
    SalesFigures figures;
    std::unordered_set<std::string_view> seen;
    seen.reserve(records.size());
    for (const DeliveredRecord& record : records) {
        DayFigures add;
        add.keys = 1;
        if (seen.insert(record.orderNumber).second) {
            add.orders = 1;
            const auto found = amounts.find(record.orderNumber);
            if (found == amounts.end()) {
                ++figures.amountsMissing;
            } else if (const auto amount = ReadAmount(found->second)) {
                add.amount = *amount;
            } else {
                ++figures.amountsNotNumber;
            }
        }
        const auto moment = ReadDeliveryMoment(record.deliveredAt);
        if (!moment) {
            figures.unknownTime += add;
            continue;
        }
        figures.byDay[moment->date] += add;
        figures.byItem[record.itemName][moment->date] += add;
    }
    return figures;
}

CalendarDate WeekStart(CalendarDate today) {
    const std::int64_t day = DayNumber(today);
    // 1970-01-01 was a Thursday: (day + 3) % 7 counts days since Monday.
    const std::int64_t sinceMonday = ((day + 3) % 7 + 7) % 7;
    return DateOfDay(day - sinceMonday);
}

CalendarDate MonthStart(CalendarDate today) {
    return CalendarDate{today.year, today.month, 1};
}

Runway StockRunway(const SalesFigures& figures, const std::string& item, std::int64_t inStock,
                   CalendarDate today, int days) {
    Runway runway;
    if (days < 1) {
        return runway;
    }
    const CalendarDate from = DateOfDay(DayNumber(today) - (days - 1));
    const DayFigures sold = figures.Between(from, today, &item);
    runway.keysPerDay = static_cast<double>(sold.keys) / days;
    if (sold.keys > 0) {
        runway.daysLeft = static_cast<double>(inStock) / runway.keysPerDay;
    }
    return runway;
}

std::string RunwayText(const Runway& runway) {
    if (!runway.daysLeft) {
        return {};
    }
    if (*runway.daysLeft < 1) {
        return std::string(text::kRunwayWithinADay.gbk);
    }
    std::string out(text::kRunwayAbout.gbk);
    out += std::to_string(static_cast<long long>(std::floor(*runway.daysLeft)));
    out += text::kRunwaySellOutTail.gbk;
    return out;
}

} // namespace quorvel::data
