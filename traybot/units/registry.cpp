/*
 * Records the executable's path as the default value of the registry file's TRAYBOT section,
 * creating the data folder first.
 */
#include "traybot/units/registry.h"

#include <system_error>

#include "platform/ini/ini.h"

namespace lodestack::traybot {

Result<void> registerProgram(const std::filesystem::path& registry,
                             const std::filesystem::path& executable) {
    std::error_code error;
    std::filesystem::create_directories(registry.parent_path(), error);
    // A folder that cannot be created fails with its path, the system message and the error code.
    if (error) {
        return makeError(
            "cannot create " + registry.parent_path().string() + ": " + error.message(),
            error.value());
    }
    return ini::writeString(registry, kRegistrySection, kDefaultValue, executable.string());
}

}  // namespace lodestack::traybot
