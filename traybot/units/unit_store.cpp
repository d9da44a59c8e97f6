/*
 * Publishes a unit's values to the registry file and its status file. openKey checks beforehand
 * that the registry file can be written at all. setText and setNumber then write single values and
 * drop any error, and saveStatusFile rewrites the whole status file from the unit's lines.
 */
#include "traybot/units/unit_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ini/ini.h"
#include "traybot/units/status_file.h"

namespace lodestack::traybot {

namespace {

// Builds the section name: with subkey "Writer", a robot ID R7 gives "R7/Writer"; an empty subkey
// gives just the ID.
std::string sectionOf(std::string_view robotId, std::string_view subkey) {
    std::string section(robotId);
    if (!subkey.empty()) {
        section += '/';
        section += subkey;
    }
    return section;
}

}  // namespace

Result<void> UnitStore::openKey(std::string_view robotId) const {
    if (robotId.empty()) {
        // An empty ID would give an empty section name, so it is refused before any file is
        // touched.
        return makeError("a unit without robot ID has no registry key");
    }
    std::error_code ignored;
    // Errors are dropped here; a folder that is still missing shows up as the open failure below,
    // with its errno.
    std::filesystem::create_directories(m_registry.parent_path(), ignored);
    // The section itself appears with the first value; here only the file must be writable.
    const int fd = ::open(m_registry.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return makeError("cannot open " + m_registry.string() + ": " + std::strerror(errno), errno);
    }
    ::close(fd);
    return {};
}

void UnitStore::setText(std::string_view robotId, std::string_view key, std::string_view value,
                        std::string_view subkey) const {
    (void)ini::writeString(m_registry, sectionOf(robotId, subkey), key, value);
}

void UnitStore::setNumber(std::string_view robotId, std::string_view key, unsigned value,
                          std::string_view subkey) const {
    // The number goes in as decimal text, so 4096 is stored as "4096".
    setText(robotId, key, std::to_string(value), subkey);
}

void UnitStore::saveStatusFile(const TDTXList& unit) const {
    std::error_code ignored;
    // The report folder is created again on each save with errors ignored, and the write's own
    // result is dropped as well.
    std::filesystem::create_directories(m_statusFolder, ignored);
    (void)saveStatusLines(statusFilePath(m_statusFolder, unit.robotId), unit.statusLines);
}

}  // namespace lodestack::traybot
