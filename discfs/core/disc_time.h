#pragma once
// Calendar times recorded on discs, turned into UTC seconds since 1970.

#include <cstdint>
#include <optional>

namespace lodestack::discfs {

struct CivilTime {
    int year = 1970;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int minutesEastOfUtc = 0;  // the zone the time was recorded in
};

// Nothing for a date that no calendar has (month 13, hour 25, ...).
std::optional<std::int64_t> toUtcSeconds(const CivilTime& time);

}  // namespace lodestack::discfs
