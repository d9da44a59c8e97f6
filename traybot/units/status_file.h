#pragma once
// A unit's status file: INI lines kept in memory and always written as a whole,
// "key=value" without spaces, an empty value written as a single space.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace lodestack::traybot {

// The folder of the status files, "Report" in the data folder.
std::filesystem::path reportFolder();
std::filesystem::path statusFilePath(const std::filesystem::path& folder, std::string_view robotId);

// Finds the section line exactly and the first line of that section that starts
// with "key="; replaces it unless identical, else inserts the line at the end of
// the section; a missing section is appended with the line.
void setStatusKey(std::vector<std::string>& lines, std::string_view section, std::string_view key,
                  std::string_view value);

Result<void> saveStatusLines(const std::filesystem::path& file,
                             const std::vector<std::string>& lines);

}  // namespace lodestack::traybot
