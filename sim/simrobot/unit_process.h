#pragma once
// Running a simulated unit: in the foreground until a signal ends it, or started in
// the background and stopped again by its pid file.

#include <string>

#include "platform/result.h"

namespace lodestack::simrobot {

// Publishes the unit's hubs, serves its link until SIGTERM or SIGINT, then unplugs it.
Result<void> runUnit(const std::string& unit);
// Starts "simrobot run" in the background and waits until the unit is plugged in.
Result<int> startUnit(const std::string& unit);
// Ends the unit's background run and waits until it is unplugged.
Result<void> stopUnit(const std::string& unit);
// The pid of the unit's run, or 0 when it does not run.
int runningPid(const std::string& unit);

}  // namespace lodestack::simrobot
