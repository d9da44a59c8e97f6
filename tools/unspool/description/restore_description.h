#pragma once
// The restore description file the main program writes for every disc: where the
// files go, whether split files are joined, where segments wait, and what happens
// when a destination file exists.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace lodestack::unspool {

enum class RestoreMode { SpecialPath, DiscTitlePath, OldPath };
enum class ConflictPolicy { OverWrite, Abandoned, AutoIncrement };

struct RestoreSettings {
    std::optional<RestoreMode> mode;
    std::string restoreFolder;  // without a trailing "/" (unless it is "/")
    bool combine = false;
    std::string temporaryFolder;
    std::optional<ConflictPolicy> policy;
};

// Applies the key = value lines in order; later lines override earlier ones, and
// unknown keys or choice values are passed over.
RestoreSettings parseRestoreDescription(const std::vector<std::string>& lines);

// Fails when the file cannot be read.
Result<RestoreSettings> readRestoreDescription(const std::filesystem::path& file);

// Drops trailing "/" but keeps the root itself.
std::string withoutTrailingSlash(std::string_view path);

}  // namespace lodestack::unspool
