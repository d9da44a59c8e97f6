/*
 * Shows or removes a unit's row in the status grid. When a unit is unplugged it marks that unit
 * offline with no application, in both the registry store and its status lines, and saves the
 * status file. Rows exist only for identified units, so both functions check identified first.
 */
#include "traybot/discovery/unit_publication.h"

#include "traybot/units/status_file.h"

namespace lodestack::traybot {

void showUnitRow(StatusGrid& grid, const TDTXList& unit) {
    if (unit.identified) {
        grid.updateRow(unitRowOf(unit));
    }
}

void publishUnplugged(TDTXList& unit, const UnitStore& store, StatusGrid& grid) {
    std::string robotId;
    {
        std::lock_guard guard(unit.lock);
        // regKeyOpen is cleared here, so the offline values are written at most once per open key.
        if (unit.regKeyOpen) {
            store.setText(unit.robotId, "Online", "offline");
            store.setText(unit.robotId, "Application", "");
            setStatusKey(unit.statusLines, unit.robotId, "Online", "offline");
            setStatusKey(unit.statusLines, unit.robotId, "Application", "");
            store.saveStatusFile(unit);
            unit.regKeyOpen = false;
        }
        // The robot ID is copied under the lock so that removeRow can run without holding it.
        robotId = unit.robotId;
    }
    if (unit.identified) {
        grid.removeRow(robotId);
    }
}

}  // namespace lodestack::traybot
