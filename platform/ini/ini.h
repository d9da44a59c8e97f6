#pragma once
// Private-profile INI files: sections and keys matched without regard to ASCII case,
// first match wins, values trimmed of blanks and one pair of surrounding double quotes
// removed on reading, every other line kept untouched on writing, a missing file reads
// as all defaults and is created by the first write. Files are UTF-8.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace lodestack::ini {

// Reads the file at each call, like the private-profile calls: other programs may
// change it in between.
std::string readString(const std::filesystem::path& file, std::string_view section,
                       std::string_view key, std::string_view defaultValue);
std::optional<std::string> find(const std::filesystem::path& file, std::string_view section,
                                std::string_view key);
// Integer: a missing, empty or non-numeric value gives the default.
long long readInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
                  long long defaultValue);

// Writes one key, keeping every other line as it stands; creates file and section
// when missing.
Result<void> writeString(const std::filesystem::path& file, std::string_view section,
                         std::string_view key, std::string_view value);
// Removes a key (or, with an empty key list call, a whole section).
Result<void> removeKey(const std::filesystem::path& file, std::string_view section,
                       std::string_view key);
Result<void> removeSection(const std::filesystem::path& file, std::string_view section);

// Key names of a section in file order (first occurrence of each), and section names.
std::vector<std::string> sectionKeys(const std::filesystem::path& file, std::string_view section);
std::vector<std::string> sectionNames(const std::filesystem::path& file);

}  // namespace lodestack::ini
