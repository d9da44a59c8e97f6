#pragma once
// What start-up does to the Log folder: the log is rotated once it reaches 20 MiB,
// and the recorder logs that the archive driver keeps are removed after 30 days.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

namespace lodestack::corvath {

inline constexpr std::uintmax_t kLogRotationSize = 20 * 1024 * 1024;
inline constexpr int kRecorderLogDays = 30;

// Renames log.txt to log-YYYYMMDDhhmmss.txt when it holds at least 20 MiB.
// Failures are ignored.
void rotateLog(const std::filesystem::path& logFile, std::chrono::system_clock::time_point now);

// The date in a recorder log name "StarBurn-YYYYMMDDhhmmss.log"; nullopt when the
// name is not exactly 27 characters long or carries no valid date.
std::optional<std::chrono::year_month_day> recorderLogDate(std::string_view fileName);

// Deletes recorder logs whose named date lies more than 30 whole days before now.
// The files' own time stamps are not consulted; failures are ignored.
void cleanRecorderLogs(const std::filesystem::path& logFolder,
                       std::chrono::system_clock::time_point now);

// Empties the temporary folder left by earlier runs: every file is logged as
// deleted and removed, every sub-folder emptied the same way and removed; the
// folder itself stays. Symbolic links are removed, never followed. Ends with the
// "cleanup completed" line.
void cleanTemporaryFolder(const std::filesystem::path& folder);

}  // namespace lodestack::corvath
