/*
 * Formats local times, three-digit numbers and durations with snprintf into fixed buffers.
 * localTime turns a clock point into the broken-down local time that both stamp functions take.
 */
#include "app/archive/job/job_texts.h"

#include <cstdio>

namespace lodestack::corvath {

std::tm localTime(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // localtime_r fills the caller's own struct, so concurrent callers do not share localtime's
    // static result.
    localtime_r(&seconds, &local);
    return local;
}

std::string compactTimeStamp(const std::tm& local) {
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    std::snprintf(text, sizeof text, "%4d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string readableTimeStamp(const std::tm& local) {
    char text[40];
    std::snprintf(text, sizeof text, "%4d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string threeDigits(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", number);
    return text;
}

std::string shortDuration(std::chrono::seconds duration) {
    // A negative duration prints as "0:00". 59 s gives "0:59", and 3725 s gives "1:02:05".
    const auto total = std::max<std::int64_t>(0, duration.count());
    char text[32];
    if (total < 3600) {
        std::snprintf(text, sizeof text, "%d:%02d", int(total / 60), int(total % 60));
    } else {
        std::snprintf(text, sizeof text, "%lld:%02d:%02d", static_cast<long long>(total / 3600),
                      int(total / 60 % 60), int(total % 60));
    }
    return text;
}

}  // namespace lodestack::corvath
