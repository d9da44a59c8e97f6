/*
 * Claims job ids and working folders, and tidies up after jobs whose process died. An id is tried
 * as the bare base, then "-2", "-3" and so on up to a thousand. An archive claim first creates its
 * database file new and then claims the folder under the temporary folder, writing the database
 * path into the folder's note; if the folder cannot be had, the new database is removed again.
 * clearDeadJobs gets the dead folders from the file layer and uses each folder's note to find the
 * kept database, which it marks failed or removes.
 */
#include "app/core/jobs/job_claim.h"

#include <sqlite3.h>

#include "app/core/log/log_writer.h"
#include "platform/fs/file_io.h"

namespace lodestack::corvath {

namespace {

// Far more than jobs of one name started in one second.
constexpr int kMaxSuffix = 1000;

// Number 1 is the bare base, so "Job" stays "Job" and number 3 gives "Job-3".
std::string candidateId(const std::string& base, int number) {
    return number == 1 ? base : base + "-" + std::to_string(number);
}

// The job row keeps its result when it has one: only a blank one becomes "F".
void recordDeadJob(const std::filesystem::path& keptDatabase) {
    std::error_code error;
    // A database whose size cannot be read, for example one already gone, is left alone.
    const auto size = std::filesystem::file_size(keptDatabase, error);
    if (error) {
        return;
    }
    // Zero bytes means the claim's fresh empty file was never written, so there is no JobInfo
    // table to update.
    if (size == 0) {
        std::filesystem::remove(keptDatabase, error);
        WriteLog("A job that ended before planning left %s empty: removed.", keptDatabase.c_str());
        return;
    }
    sqlite3* db = nullptr;
    int status = sqlite3_open_v2(keptDatabase.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (status == SQLITE_OK) {
        // Waits up to 5 s for a lock held by another connection rather than failing at once.
        sqlite3_busy_timeout(db, 5000);
        status = sqlite3_exec(db, "UPDATE JobInfo SET Result='F' WHERE Result IS NULL OR Result=''",
                              nullptr, nullptr, nullptr);
    }
    if (status == SQLITE_OK) {
        WriteLog("A job that ended before its end was recorded as failed in %s.",
                 keptDatabase.c_str());
    } else {
        WriteLog("A job that ended before its end could not be recorded as failed in %s: %s",
                 keptDatabase.c_str(), db ? sqlite3_errmsg(db) : "out of memory");
    }
    sqlite3_close(db);
}

}  // namespace

void clearDeadJobs(const std::filesystem::path& temporaryFolder) {
    for (const auto& dead : fs::clearDeadJobFolders(temporaryFolder)) {
        WriteLog("The working folder of job %s, whose program ended, was removed.",
                 dead.id.c_str());
        // Only the job's own database, as its claim named it.
        const std::filesystem::path keptDatabase = dead.note;
        // Only a note whose file name is "<id>.db" is acted on. A folder whose note names another
        // file is passed over, and so is the empty note that claimJobFolder writes.
        if (keptDatabase.filename() == dead.id + ".db") {
            recordDeadJob(keptDatabase);
        }
    }
}

Result<ArchiveJobClaim> claimArchiveJob(const std::filesystem::path& databaseFolder,
                                        const std::filesystem::path& temporaryFolder,
                                        const std::string& baseId) {
    for (int number = 1; number <= kMaxSuffix; ++number) {
        const std::string id = candidateId(baseId, number);
        const auto database = databaseFolder / (id + ".db");
        // As the result is used here, an error ends the whole claim, false (the name is already
        // taken) moves on to the next number, and true means this call made the file.
        auto created = fs::createNewFile(database);
        if (!created) {
            return created.error();
        }
        if (!*created) {
            continue;
        }
        // The note carries the database path so that clearDeadJobs can find it if this process
        // dies.
        auto folder = fs::JobFolder::claim(temporaryFolder, id, database.string());
        // Success needs both no error and a claimed folder; an empty optional means another job
        // holds that folder id.
        if (folder && folder->has_value()) {
            return ArchiveJobClaim{id, std::move(**folder)};
        }
        // The database just created is removed both when the folder is taken and on error, so a
        // failed attempt leaves no empty claim behind. The loop then tries the next number or
        // returns the error.
        std::error_code ignored;
        std::filesystem::remove(database, ignored);
        if (!folder) {
            return folder.error();
        }
    }
    return makeError("no free job id for " + baseId + " in " + databaseFolder.string());
}

Result<fs::JobFolder> claimJobFolder(const std::filesystem::path& temporaryFolder,
                                     const std::string& baseId) {
    for (int number = 1; number <= kMaxSuffix; ++number) {
        // No database goes with this folder, so the note is empty and clearDeadJobs removes only
        // the folder.
        auto folder = fs::JobFolder::claim(temporaryFolder, candidateId(baseId, number), "");
        if (!folder) {
            return folder.error();
        }
        if (folder->has_value()) {
            return std::move(**folder);
        }
    }
    return makeError("no free job folder for " + baseId + " in " + temporaryFolder.string());
}

}  // namespace lodestack::corvath
