#pragma once
// lodestack jobs, search and report: the catalogue's job list, the quarry search
// over every job database, and one job's report text, from the database folder
// of Setting.ini.

#include <filesystem>
#include <string>

#include "app/catalogue/model/job_list.h"
#include "console/console_arguments.h"
#include "console/job_session.h"

namespace lodestack::console {

std::filesystem::path databaseFolder(const ConsoleContext& context);
// The jobs of the database folder whose name or comments match mask (empty: all).
catalogue::JobList listJobs(const ConsoleContext& context, const std::string& mask);

int runJobs(const JobsArguments& arguments, ConsoleContext& context);
// 0 with hits, 1 when no file matches.
int runSearch(const SearchArguments& arguments, ConsoleContext& context);
// An unknown job is bad usage (2).
int runReport(const ReportArguments& arguments, ConsoleContext& context);

}  // namespace lodestack::console
