#pragma once
// The unit's place in the simulated USB topology: <data folder>/SimUsb/<unit>.ini
// with the controller on port 1, its drives and printer on the next ports and the
// hubs of chained units after them. A separate-drive unit has its drive on a USB 3
// hub of its own ("<unit>-usb3.ini"), as that model is attached. Removing the files
// is unplugging the unit.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"
#include "sim/simrobot/unit_state.h"

namespace lodestack::simrobot {

// The hub path a unit publishes, which chained masters name in their hub ports.
std::string hubPath(const std::string& unit);

// The unit's own hub file, which appears when it is plugged in.
std::filesystem::path hubFilePath(const std::string& unit);

// Every hub file of the unit: name and contents.
std::vector<std::pair<std::string, std::string>> hubFiles(const std::string& unit,
                                                          const UnitState& state);

Result<void> writeHubFiles(const std::string& unit, const UnitState& state);
void removeHubFiles(const std::string& unit);

}  // namespace lodestack::simrobot
