#pragma once
// A unit's appearance in the status window, and its farewell when it is unplugged.

#include "traybot/units/autoloader.h"
#include "traybot/units/unit_store.h"
#include "traybot/view/status_grid.h"

namespace lodestack::traybot {

// Only identified units have a row; others stay out of sight until they are.
void showUnitRow(StatusGrid& grid, const TDTXList& unit);

// "Online" offline and no holder, in the registry and the status file, the key
// closed and the row removed.
void publishUnplugged(TDTXList& unit, const UnitStore& store, StatusGrid& grid);

}  // namespace lodestack::traybot
