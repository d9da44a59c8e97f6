#pragma once
// lodestack jobs, search and report: the catalogue's job list, the quarry search
// over every job database, and one job's report text, from the database folder
// of Setting.ini.

#include "console/console_arguments.h"
#include "console/job_session.h"

namespace lodestack::console {

int runJobs(const JobsArguments& arguments, ConsoleContext& context);
// 0 with hits, 1 when no file matches.
int runSearch(const SearchArguments& arguments, ConsoleContext& context);
// An unknown job is bad usage (2).
int runReport(const ReportArguments& arguments, ConsoleContext& context);

}  // namespace lodestack::console
