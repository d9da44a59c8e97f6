#pragma once
// At program end every identified unit is published as neither online nor held:
// empty values in the registry, a single space in its status file.

#include <filesystem>

#include "traybot/units/autoloader_list.h"

namespace lodestack::traybot {

// Failed writes are ignored: the program is ending either way.
void blankUnitsAtExit(const AutoloaderList& units, const std::filesystem::path& registry,
                      const std::filesystem::path& statusFolder);

}  // namespace lodestack::traybot
