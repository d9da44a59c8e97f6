#pragma once
// lodestack restore: the restore job driver of corvath, run with the console's
// window. Options not on the command line come from Setting.ini as on the restore
// screen; the disc list window of the screen has no console counterpart: the
// discs' states are printed instead.

#include "console/console_arguments.h"
#include "console/job_session.h"

namespace lodestack::console {

// The exit status: 0 when every file of every disc read was restored.
int runRestore(const RestoreArguments& arguments, ConsoleContext& context);

}  // namespace lodestack::console
