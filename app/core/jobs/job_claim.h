#pragma once
// Jobs that run at the same time never share a name or a file: every job works in a
// folder of its own under the temporary folder (Temp/<job id>/), and an archive
// job's id is also the name of its kept index database, created new when the job
// starts. What a job that died left behind is cleared by the next job to start.

#include <filesystem>
#include <string>

#include "platform/fs/job_folder.h"
#include "platform/result.h"

namespace lodestack::corvath {

// Removes the folders of jobs whose process is gone; the kept database of an archive
// job that died before its end is recorded as failed ("F"), or removed when the job
// died before writing it (no disc can carry a job that had no database yet).
void clearDeadJobs(const std::filesystem::path& temporaryFolder);

struct ArchiveJobClaim {
    std::string jobId;
    fs::JobFolder folder;
};

// The first free id of "<base>", "<base>-2", "<base>-3"...: its kept database
// <databaseFolder>/<id>.db is created empty and its folder claimed. An error when
// the database folder cannot take the database.
Result<ArchiveJobClaim> claimArchiveJob(const std::filesystem::path& databaseFolder,
                                        const std::filesystem::path& temporaryFolder,
                                        const std::string& baseId);

// A restore or check job's folder, named after the first free id as above.
Result<fs::JobFolder> claimJobFolder(const std::filesystem::path& temporaryFolder,
                                     const std::string& baseId);

}  // namespace lodestack::corvath
