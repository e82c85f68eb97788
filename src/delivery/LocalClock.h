// The local clock with one-second resolution, replaceable so tests fix the time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quorvel::delivery {

struct LocalTime {
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

using Clock = std::function<LocalTime()>;

// The local time as a count of seconds (days from 1970-01-01 as if the local time were UTC):
// rises with the clock, and turns back into the same time of day.
std::int64_t ClockSeconds(const LocalTime& time);
// "HH:MM:SS" of such a count.
std::string TimeOfDayText(std::int64_t clockSeconds);
// Back from such a count to the date and time.
LocalTime ClockTime(std::int64_t seconds);

// The machine's local time now.
LocalTime SystemLocalTime();
Clock SystemClock();

} // namespace quorvel::delivery
