#pragma once
// lodestack devices: what the device watch lists, autoloaders first (with the id
// to pass as --device), then the drives that write discs.

#include "console/job_session.h"

namespace lodestack::console {

int runDevices(ConsoleContext& context);

}  // namespace lodestack::console
