#pragma once
// lodestack check: reads every file of the disc in a drive and proves it against
// the disc's checksum list and, with --job, the hashes the catalogue keeps for the
// job; copies nothing. The files that are not good are named.

#include "console/console_arguments.h"
#include "console/job_session.h"

namespace lodestack::console {

// 0 when every file of the disc is good; 1 when one is not or the check could not be
// made (a disc without checksums included); 2 for an unknown device or job.
int runCheck(const CheckArguments& arguments, ConsoleContext& context);

}  // namespace lodestack::console
