/*
 * Runs at program end over a copy of the unit list, so the list's own lock is not held while files
 * are written.
 */
#include "traybot/units/unit_shutdown.h"

#include "platform/ini/ini.h"
#include "traybot/units/status_file.h"

namespace lodestack::traybot {

void blankUnitsAtExit(const AutoloaderList& units, const std::filesystem::path& registry,
                      const std::filesystem::path& statusFolder) {
    for (const auto& unit : units.all()) {
        if (!unit->identified) {
            continue;
        }
        std::lock_guard guard(unit->lock);
        // Each key is cleared in both places: empty in the registry section, a single space in the
        // status lines, which are then saved as a whole file.
        for (const char* key : {"Online", "Application"}) {
            (void)ini::writeString(registry, unit->robotId, key, "");
            setStatusKey(unit->statusLines, unit->robotId, key, "");
        }
        (void)saveStatusLines(statusFilePath(statusFolder, unit->robotId), unit->statusLines);
    }
}

}  // namespace lodestack::traybot
