/*
 * Opens a job's catalogue database read-only and checks that it names exactly one job. It maps the
 * disc label to the disc's number within that job, then reads that disc's FileHash rows into a map
 * keyed by folder and name joined with "/". Rows whose digest does not parse are counted, not
 * kept. Connections and statements are held by unique_ptr with SQLite's close and finalize, so
 * each early error return releases them.
 */
#include "tools/unspool/check/kept_hashes.h"

#include <sqlite3.h>

#include <charconv>
#include <memory>
#include <optional>

#include "platform/fs/folders.h"
#include "platform/ini/ini.h"
#include "tools/unspool/disc/disc_check.h"

namespace lodestack::unspool {
namespace {

constexpr std::size_t kDiscNumberDigits = 3;

using Connection = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

Result<Connection> openReadOnly(const std::filesystem::path& file) {
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // Wrapped before the result is checked: SQLite may hand back a handle even when opening fails,
    // and that handle must still be closed; its error message is read first.
    Connection db(raw, &sqlite3_close);
    if (opened != SQLITE_OK) {
        return makeError(file.string() + ": " + (raw ? sqlite3_errmsg(raw) : "cannot be opened"));
    }
    // An imported database may come from anywhere: its schema runs no functions.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    return db;
}

Result<Statement> prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    // On failure no statement is wrapped, so nothing is finalized.
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        return makeError(std::string(sqlite3_errmsg(db)));
    }
    return Statement(raw, &sqlite3_finalize);
}

std::string columnText(sqlite3_stmt* statement, int column) {
    const auto* text = sqlite3_column_text(statement, column);
    // A NULL column reads as an empty string; for the digest it then fails to parse and is counted
    // unusable.
    return text ? reinterpret_cast<const char*>(text) : "";
}

Result<bool> holdsTable(sqlite3* db, const char* name) {
    auto statement =
        prepare(db, "select count() from sqlite_master where type = 'table' and name = ?1");
    if (!statement) {
        return statement.error();
    }
    // SQLITE_STATIC keeps only the pointer, so name must stay valid until the statement is done;
    // the one caller passes a literal.
    sqlite3_bind_text(statement->get(), 1, name, -1, SQLITE_STATIC);
    if (sqlite3_step(statement->get()) != SQLITE_ROW) {
        return makeError(std::string(sqlite3_errmsg(db)));
    }
    return sqlite3_column_int64(statement->get(), 0) > 0;
}

Result<std::string> jobIdOf(sqlite3* db) {
    auto statement = prepare(db, "select JobID from JobInfo");
    if (!statement) {
        return statement.error();
    }
    if (sqlite3_step(statement->get()) != SQLITE_ROW) {
        return makeError("the database holds no job row");
    }
    std::string jobId = columnText(statement->get(), 0);
    // A second step must end the rows, so zero or several job rows are both errors.
    if (sqlite3_step(statement->get()) != SQLITE_DONE) {
        return makeError("the database holds more than one job row");
    }
    return jobId;
}

// A disc of the job is labelled "<job id>-NNN" (cleaned as every label is).
std::optional<int> discNumberOf(const std::string& jobId, const std::string& label) {
    // Labels shorter than the three digits cannot be a disc of the job.
    if (label.size() < kDiscNumberDigits) {
        return std::nullopt;
    }
    const std::string digits = label.substr(label.size() - kDiscNumberDigits);
    int number = 0;
    const auto [end, problem] =
        std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The digits must parse whole, and rebuilding the label from the job id and those digits must
    // give the label back, cleaned as labels are. For job "A", the label "A-042" gives 42, and a
    // label of another job with the same last digits is refused.
    if (problem != std::errc() || end != digits.data() + digits.size() ||
        cleanLabel(jobId + "-" + digits) != label) {
        return std::nullopt;
    }
    return number;
}

std::string joinedPath(const std::string& folder, const std::string& name) {
    // A row with an empty FilePath is a file in the disc's root.
    return folder.empty() ? name : folder + "/" + name;
}

Result<void> readRows(sqlite3* db, int discNumber, KeptHashes& hashes) {
    auto statement =
        prepare(db, "select FilePath, FileName, Sha256 from FileHash where DiscIndex = ?1");
    if (!statement) {
        return statement.error();
    }
    sqlite3_bind_int(statement->get(), 1, discNumber);
    int step;
    while ((step = sqlite3_step(statement->get())) == SQLITE_ROW) {
        const auto digest = checksums::fromHex(columnText(statement->get(), 2));
        if (!digest) {
            ++hashes.unusableRows;
            continue;
        }
        // A path in several rows keeps the digest of the last row read.
        hashes.digests.insert_or_assign(
            joinedPath(columnText(statement->get(), 0), columnText(statement->get(), 1)), *digest);
    }
    // The loop stops on anything but a row; only SQLITE_DONE means every row was read.
    if (step != SQLITE_DONE) {
        return makeError(std::string(sqlite3_errmsg(db)));
    }
    return {};
}

// The folder the main program keeps the jobs' databases in, read from the settings as
// it reads them, since the operator may move it.
std::filesystem::path databaseFolder() {
    const std::filesystem::path data = fs::dataFolder();
    const std::string chosen = ini::readString(data / "Setting.ini", "System", "DatabasePath", "");
    // An empty or absent setting falls back to "Database" in the data folder.
    return chosen.empty() ? data / "Database" : std::filesystem::path(chosen);
}

}  // namespace

Result<KeptHashes> readKeptHashes(const std::filesystem::path& database,
                                  const std::string& discLabel) {
    auto db = openReadOnly(database);
    if (!db) {
        return db.error();
    }
    auto jobId = jobIdOf(db->get());
    if (!jobId) {
        return makeError(database.string() + ": " + jobId.error().message);
    }
    const auto discNumber = discNumberOf(*jobId, discLabel);
    if (!discNumber) {
        return makeError("the disc " + discLabel + " is no disc of the job " + *jobId);
    }
    KeptHashes hashes;
    // Checked only after the job and disc number are known, so a database without JobInfo or for
    // another job fails first.
    auto hasTable = holdsTable(db->get(), "FileHash");
    if (!hasTable) {
        return makeError(database.string() + ": " + hasTable.error().message);
    }
    // A missing table is no error: present stays false and the digests stay empty.
    hashes.present = *hasTable;
    if (hashes.present) {
        if (auto read = readRows(db->get(), *discNumber, hashes); !read) {
            return makeError(database.string() + ": " + read.error().message);
        }
    }
    return hashes;
}

std::filesystem::path keptDatabaseOf(const std::string& discLabel) {
    return databaseFolder() / (jobIdOfLabel(discLabel) + ".db");
}

}  // namespace lodestack::unspool
