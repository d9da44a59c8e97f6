#pragma once
// The archive job's small formats: local time stamps, the job identifier's parts,
// numbers grouped in thousands, and durations.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

namespace lodestack::corvath {

std::tm localTime(std::chrono::system_clock::time_point when);
// "%4d%02d%02d%02d%02d%02d": the job time stamp, also the recorder log's suffix.
std::string compactTimeStamp(const std::tm& local);
// "%4d-%02d-%02d %02d:%02d:%02d": the start time text and memo line prefix.
std::string readableTimeStamp(const std::tm& local);
// "%03d"
std::string threeDigits(int number);
// "m:ss" below an hour, "h:mm:ss" from there.
std::string shortDuration(std::chrono::seconds duration);

}  // namespace lodestack::corvath
