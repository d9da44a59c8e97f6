/*
 * Deletes, exports and imports job database files, logging each outcome. Every copy goes through
 * copyWithoutOverwrite. It first checks the target name, with a dangling symbolic link counting as
 * present. Then copyThenLink writes a hidden staging file in the target's folder and hard-links it
 * to the final name. Export and import both build the name "<job ID>.db" only after isSafeFileStem
 * accepts the ID. Import first takes that ID from importableJobId.
 */
#include "app/catalogue/model/job_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "app/core/log/log_writer.h"
#include "platform/posix/io.h"

namespace lodestack::catalogue {
namespace {

using corvath::WriteLog;

std::filesystem::path databaseFileIn(const std::filesystem::path& folder,
                                     const std::string& jobId) {
    return folder / (jobId + ".db");
}

// Writes a private copy beside the target, then links it to the target name: the
// link fails when the name exists, so an existing file is never replaced, and a
// reader never sees a half-copied database.
Result<void> copyThenLink(const std::filesystem::path& source,
                          const std::filesystem::path& target) {
    // The staging file sits in the target's own folder so that link() can reach it on the same
    // file system, e.g. target "/x/J1.db" gives "/x/.J1.db.XXXXXX" before mkstemp fills in the
    // suffix.
    std::string pattern = (target.parent_path() / ("." + target.filename().string())).string();
    pattern += ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        return posix::ioError("cannot write into", target.parent_path(), errno);
    }
    ::close(fd);
    const std::filesystem::path staging = pattern;
    std::error_code error;
    Result<void> outcome;
    // The staging name already exists, so without overwrite_existing copy_file would fail on it.
    if (!std::filesystem::copy_file(source, staging,
                                    std::filesystem::copy_options::overwrite_existing, error)) {
        outcome = makeError(
            "cannot copy " + source.string() + " to " + staging.string() + ": " + error.message(),
            error.value());
    } else if (::link(staging.c_str(), target.c_str()) != 0) {
        outcome = posix::ioError("cannot create", target, errno);
    }
    // The staging name is removed on success too; the data then stays under the target name alone.
    // A failed removal is ignored.
    std::filesystem::remove(staging, error);
    return outcome;
}

}  // namespace

Result<void> copyWithoutOverwrite(const std::filesystem::path& source,
                                  const std::filesystem::path& target) {
    std::error_code error;
    // When the status cannot be read, exists() is false and the copy is still tried; the link step
    // then decides.
    if (std::filesystem::exists(std::filesystem::symlink_status(target, error))) {
        return makeError("the file exists already: " + target.string(), EEXIST);
    }
    return copyThenLink(source, target);
}

Result<void> deleteJobDatabase(const TJobInfo& job) {
    if (::unlink(job.databasePath.c_str()) != 0) {
        auto failed = posix::ioError("cannot delete", job.databasePath, errno);
        WriteLog("Delete database failed: %s", failed.message.c_str());
        return failed;
    }
    WriteLog("Delete database: %s successfully.", job.databasePath.c_str());
    return {};
}

Result<std::filesystem::path> exportJobDatabase(const TJobInfo& job,
                                                const std::filesystem::path& folder) {
    // The ID is checked before any path is built, so an ID like "a/b" never reaches the file
    // system.
    if (!isSafeFileStem(job.jobId)) {
        WriteLog("Export database failed: %s.db", job.jobId.c_str());
        return makeError("the job ID \"" + job.jobId + "\" cannot name a file");
    }
    const auto target = databaseFileIn(folder, job.jobId);
    auto copied = copyWithoutOverwrite(job.databasePath, target);
    if (!copied) {
        WriteLog("Export database failed: %s.db", job.jobId.c_str());
        return copied.error();
    }
    WriteLog("Export database: %s/%s.db successfully.", folder.c_str(), job.jobId.c_str());
    return target;
}

ImportOutcome importJobDatabase(const std::filesystem::path& file,
                                const std::filesystem::path& databaseFolder) {
    ImportOutcome outcome;
    const auto jobId = importableJobId(file);
    // An ID that cannot name a file in the database folder is refused like a file
    // that is no job database.
    if (!jobId || !isSafeFileStem(*jobId)) {
        return outcome;
    }
    // Set before the copy: a valid file whose ID already has a database in the folder is accepted,
    // and copy stays empty.
    outcome.accepted = true;
    const auto target = databaseFileIn(databaseFolder, *jobId);
    if (copyWithoutOverwrite(file, target)) {
        WriteLog("Import database: %s/%s.db successfully.", databaseFolder.c_str(), jobId->c_str());
        outcome.copy = target;
    } else {
        WriteLog("Import database failed: %s.db", jobId->c_str());
    }
    return outcome;
}

}  // namespace lodestack::catalogue
