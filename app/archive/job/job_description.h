#pragma once
// The job description file: the planner's order for one job, one setting per line
// in a fixed order, then one ArchivePath line per source in list order.

#include <string>
#include <vector>

namespace lodestack::corvath {

struct ArchiveJobRequest;

// jobId: "<time stamp>-<job name>".
std::vector<std::string> jobDescriptionLines(const ArchiveJobRequest& request,
                                             const std::string& jobId);

}  // namespace lodestack::corvath
