/*
 * Converts a calendar date and time recorded in some zone into seconds since 1970-01-01 UTC, after
 * rejecting fields outside their ranges. The day count comes from a helper working in 400-year
 * eras.
 */
#include "discfs/core/disc_time.h"

namespace lodestack::discfs {
namespace {

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // The year is counted from March, so a leap day falls at its end. Trace for 1970-01-01: year
    // 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 4*146097 + 135080 - 719468 =
    // 0.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

bool inRange(int value, int low, int high) {
    return value >= low && value <= high;
}

}  // namespace

std::optional<std::int64_t> toUtcSeconds(const CivilTime& time) {
    if (!inRange(time.month, 1, 12) || !inRange(time.day, 1, 31) || !inRange(time.hour, 0, 23) ||
        !inRange(time.minute, 0, 59) || !inRange(time.second, 0, 60)) {
        return std::nullopt;
    }
    const std::int64_t days = daysFromCivil(time.year, static_cast<unsigned>(time.month),
                                            static_cast<unsigned>(time.day));
    // Subtracting the zone offset gives UTC: 01:00 recorded at 60 minutes east gives 3600 - 3600 =
    // 0. A second of 60 rolls into the next minute.
    return days * 86400 + time.hour * 3600 + time.minute * 60 + time.second -
           static_cast<std::int64_t>(time.minutesEastOfUtc) * 60;
}

}  // namespace lodestack::discfs
