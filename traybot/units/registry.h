#pragma once
// The program's registry key, kept as an INI file in the data folder: section
// [TRAYBOT] for the key itself (its default value under "@"), one section per unit.

#include <filesystem>

#include "platform/fs/folders.h"
#include "platform/result.h"

namespace lodestack::traybot {

inline constexpr std::string_view kRegistrySection = "TRAYBOT";
inline constexpr std::string_view kDefaultValue = "@";

inline std::filesystem::path registryFile() {
    return fs::dataFolder() / "TRAYBOT.reg";
}

// Stores the running executable's path; a failure means the program cannot start.
Result<void> registerProgram(const std::filesystem::path& registry,
                             const std::filesystem::path& executable);

}  // namespace lodestack::traybot
