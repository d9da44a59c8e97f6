#pragma once
// lodestack archive: the archive job driver of corvath, run with the console's
// window. The request is filled as the archive screen fills it: the command line
// first, Setting.ini for everything it leaves out.

#include "console/console_arguments.h"
#include "console/job_session.h"

namespace lodestack::console {

// The exit status: 0 when every copy of every disc was written.
int runArchive(const ArchiveArguments& arguments, ConsoleContext& context);

}  // namespace lodestack::console
