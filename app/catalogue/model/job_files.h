#pragma once
// Deleting, exporting and importing job databases. Copies never replace an existing
// file: a database of the same name in the target folder makes the copy fail.

#include <filesystem>

#include "app/catalogue/model/job_database.h"
#include "platform/result.h"

namespace lodestack::catalogue {

// Copies the file to target; fails when target exists, and leaves no partial file.
Result<void> copyWithoutOverwrite(const std::filesystem::path& source,
                                  const std::filesystem::path& target);

// Removes the job's database file; logs the deletion or why it failed.
Result<void> deleteJobDatabase(const TJobInfo& job);

// Copies the job's database to "<folder>/<job ID>.db"; logs success or failure.
Result<std::filesystem::path> exportJobDatabase(const TJobInfo& job,
                                                const std::filesystem::path& folder);

struct ImportOutcome {
    bool accepted = false;       // the file is an importable job database
    std::filesystem::path copy;  // set when the copy succeeded
};
// Checks the file and copies it to "<database folder>/<job ID>.db"; logs the copy.
ImportOutcome importJobDatabase(const std::filesystem::path& file,
                                const std::filesystem::path& databaseFolder);

}  // namespace lodestack::catalogue
