/*
 * Start-up housekeeping for the log folder: it rotates the main log by size, deletes recorder logs
 * by the date in their names, and empties the temporary folder. Each function takes the current
 * time as a parameter, and date work uses local time through localTime. Filesystem errors are
 * caught in error_code arguments and not reported, so a failed step just leaves files in place.
 */
#include "app/core/log/log_housekeeping.h"

#include <charconv>
#include <ctime>

#include "app/core/log/log_writer.h"

namespace lodestack::corvath {

namespace {

// "StarBurn-" has 9 characters, so the date starts at index 9; with 14 date-time digits and ".log"
// the name is 9 + 14 + 4 = 27 characters.
constexpr std::string_view kRecorderLogPrefix = "StarBurn-";
constexpr std::string_view kRecorderLogSuffix = ".log";
constexpr std::size_t kRecorderLogNameLength = 27;

std::tm localTime(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

// A part that is not a number counts as 0.
int numberOrZero(std::string_view digits) {
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole part must parse: for "20a4", from_chars stops at 'a', end falls short, and the
    // result is 0 rather than 20.
    return (error == std::errc() && end == digits.data() + digits.size()) ? value : 0;
}

// Whole days between a date (at midnight) and a local time, fractions dropped.
long long wholeDaysSince(std::chrono::year_month_day date, const std::tm& now) {
    using namespace std::chrono;
    // tm_year counts from 1900 and tm_mon from 0, so both are shifted to calendar values.
    const sys_days today{year{now.tm_year + 1900} / month{static_cast<unsigned>(now.tm_mon + 1)} /
                         day{static_cast<unsigned>(now.tm_mday)}};
    const seconds sinceMidnight{now.tm_hour * 3600LL + now.tm_min * 60LL + now.tm_sec};
    // Elapsed time is the days since the date plus today's time of day; duration_cast to days
    // truncates, so 30 days and 23 hours counts as 30, which is not more than kRecorderLogDays.
    const auto elapsed = (today - sys_days{date}) + sinceMidnight;
    return duration_cast<days>(elapsed).count();
}

void removeEntries(const std::filesystem::path& folder) {
    std::error_code ec;
    // A folder that cannot be opened sets ec and gives an empty loop.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code ignored;
        // is_directory follows links, so a link to a folder fails the symlink test and goes to the
        // else branch: the link is removed and its target is never entered.
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
            removeEntries(entry.path());
            // The sub-folder is removed only after it has been emptied, because remove deletes
            // only empty directories; folders are not logged, only other entries.
            std::filesystem::remove(entry.path(), ignored);
        } else {
            WriteLog("%s deleted.", entry.path().c_str());
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

}  // namespace

// The full size counts, so a log past 4 GiB is rotated as well.
void rotateLog(const std::filesystem::path& logFile, std::chrono::system_clock::time_point now) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(logFile, ec);
    // A missing file, or a size that cannot be read, skips rotation.
    if (ec || size < kLogRotationSize) {
        return;
    }
    const std::tm t = localTime(now);
    char name[64];
    std::snprintf(name, sizeof name, "log-%4d%02d%02d%02d%02d%02d.txt", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    // The rotated file stays in the log's own folder; a failed rename is ignored and the log keeps
    // growing.
    std::filesystem::rename(logFile, logFile.parent_path() / name, ec);
}

std::optional<std::chrono::year_month_day> recorderLogDate(std::string_view fileName) {
    if (fileName.size() != kRecorderLogNameLength || !fileName.starts_with(kRecorderLogPrefix) ||
        !fileName.ends_with(kRecorderLogSuffix)) {
        return std::nullopt;
    }
    // Only the year, month and day digits are read; the time digits after them are never checked.
    const int year = numberOrZero(fileName.substr(9, 4));
    const int month = numberOrZero(fileName.substr(13, 2));
    const int day = numberOrZero(fileName.substr(15, 2));
    // Zero also stands for a part that is not a number, so such names are rejected here.
    if (year <= 0 || month <= 0 || day <= 0) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year{year},
                                           std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    // ok() rejects impossible dates, such as month 13 or day 31 in a 30-day month.
    return date.ok() ? std::optional(date) : std::nullopt;
}

void cleanRecorderLogs(const std::filesystem::path& logFolder,
                       std::chrono::system_clock::time_point now) {
    const std::tm local = localTime(now);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(logFolder, ec)) {
        // Every entry is tried by name alone, and names that do not match are kept, folders
        // included.
        const auto date = recorderLogDate(entry.path().filename().string());
        // The limit is strict: a log exactly 30 whole days old stays.
        if (date && wholeDaysSince(*date, local) > kRecorderLogDays) {
            std::error_code ignored;
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

void cleanTemporaryFolder(const std::filesystem::path& folder) {
    removeEntries(folder);
    // The completion line is written even when some removals failed.
    WriteLog("%s cleanup completed.", folder.c_str());
}

}  // namespace lodestack::corvath
