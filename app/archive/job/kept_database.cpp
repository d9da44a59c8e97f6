/*
 * Writes job, disc, file hash and result rows into an existing SQLite index database. Each public
 * call opens its own read-write connection without the create flag. It binds every value as text
 * or a 64-bit integer through a prepared statement, runs it once, and closes the connection when
 * the handle leaves scope. File hashes alone share one connection and go in one transaction, with
 * the FileHash table created inside it.
 */
#include "app/archive/job/kept_database.h"

#include <sqlite3.h>

#include <memory>
#include <variant>
#include <vector>

namespace lodestack::corvath {

namespace {

using Value = std::variant<std::string, std::int64_t>;

// Deleters for unique_ptr, so every return path closes the connection and finalizes the statement.
struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// Names the action and the file, then adds SQLite's message and extended code. With no handle at
// all, which sqlite3_open_v2 leaves only when it cannot allocate one, it reports out of memory.
Error sqliteError(const std::filesystem::path& database, sqlite3* db, std::string_view what) {
    return makeError(std::string(what) + " in " + database.string() + ": " +
                         (db ? sqlite3_errmsg(db) : "out of memory"),
                     db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM);
}

using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

constexpr const char* kCreateFileHash =
    "CREATE TABLE IF NOT EXISTS FileHash (\n\tDiscIndex INTEGER,\n\tFilePath TEXT,\n\t"
    "FileName TEXT,\n\tSha256 TEXT\n)";

Result<Database> openDatabase(const std::filesystem::path& database) {
    sqlite3* raw = nullptr;
    // Without SQLITE_OPEN_CREATE, a missing file fails here instead of becoming a new empty
    // database.
    const int opened = sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    // The handle is owned before the check because SQLite may return one even when opening fails.
    // It must still be closed, and the error message is read from it.
    Database db(raw);
    if (opened != SQLITE_OK) {
        return sqliteError(database, db.get(), "cannot open the index database");
    }
    // A lock held by another connection is waited on for up to 2000 ms before a statement fails as
    // busy.
    sqlite3_busy_timeout(db.get(), 2000);
    return db;
}

Result<Statement> prepare(const std::filesystem::path& database, sqlite3* db,
                          const char* statementText) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, statementText, -1, &raw, nullptr) != SQLITE_OK) {
        return sqliteError(database, db, "cannot prepare a statement");
    }
    return Statement(raw);
}

// Binds the values in order and runs the statement once; it can be run again.
Result<void> run(const std::filesystem::path& database, sqlite3* db, sqlite3_stmt* statement,
                 const std::vector<Value>& values) {
    // Resetting first lets one prepared statement run again for each row, and every position is
    // bound anew below.
    sqlite3_reset(statement);
    int index = 1;
    for (const auto& value : values) {
        // Positions start at 1. SQLITE_TRANSIENT makes SQLite copy the text, so the temporary row
        // vector may be gone before the step.
        const int bound =
            std::holds_alternative<std::string>(value)
                ? sqlite3_bind_text(statement, index, std::get<std::string>(value).data(),
                                    static_cast<int>(std::get<std::string>(value).size()),
                                    SQLITE_TRANSIENT)
                : sqlite3_bind_int64(statement, index, std::get<std::int64_t>(value));
        if (bound != SQLITE_OK) {
            return sqliteError(database, db, "cannot bind a value");
        }
        ++index;
    }
    // Only SQLITE_DONE counts, so a statement that yields a row is reported as an error.
    if (sqlite3_step(statement) != SQLITE_DONE) {
        return sqliteError(database, db, "cannot write a row");
    }
    return {};
}

// The one-shot form: the statement is finalized as this function returns.
Result<void> run(const std::filesystem::path& database, sqlite3* db, const char* statementText,
                 const std::vector<Value>& values = {}) {
    auto statement = prepare(database, db, statementText);
    if (!statement) {
        return statement.error();
    }
    return run(database, db, statement->get(), values);
}

// Each call opens and closes its own connection, so nothing stays open between inserts.
Result<void> execute(const std::filesystem::path& database, const char* statementText,
                     const std::vector<Value>& values) {
    auto db = openDatabase(database);
    if (!db) {
        return db.error();
    }
    return run(database, db->get(), statementText, values);
}

// "home/ann/a.txt" -> FilePath "home/ann", FileName "a.txt"; a root file has no path.
std::vector<Value> fileHashRow(std::int64_t discIndex, const checksums::SumsEntry& file) {
    const auto slash = file.path.rfind('/');
    // rfind takes the last slash, so only the final component becomes the name. The digest is
    // stored as hex text.
    return {discIndex, slash == std::string::npos ? std::string() : file.path.substr(0, slash),
            slash == std::string::npos ? file.path : file.path.substr(slash + 1),
            checksums::toHex(file.digest)};
}

Result<void> insertRows(const std::filesystem::path& database, sqlite3* db, std::int64_t discIndex,
                        const std::vector<checksums::SumsEntry>& files) {
    // The table is created inside the caller's transaction, so a rollback also undoes a table this
    // call made.
    if (auto created = run(database, db, kCreateFileHash); !created) {
        return created;
    }
    auto insert = prepare(database, db,
                          "INSERT INTO FileHash(DiscIndex, FilePath, FileName, Sha256) "
                          "VALUES (?, ?, ?, ?)");
    if (!insert) {
        return insert.error();
    }
    // One prepared insert serves every file, and the first failing row stops the loop.
    for (const auto& file : files) {
        if (auto inserted = run(database, db, insert->get(), fileHashRow(discIndex, file));
            !inserted) {
            return inserted;
        }
    }
    return {};
}

}  // namespace

// Positions follow the column list: copies, discs, dataQty and dataSizeMb bind as integers, and
// the rest as text.
Result<void> insertJobInfo(const std::filesystem::path& database, const JobInfoRow& row) {
    return execute(database,
                   "INSERT INTO JobInfo(JobID, JobName, Comments, DeviceName, DiscType, Copies, "
                   "Discs, DataQty, DataSize, CreateTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {row.jobId, row.jobName, row.comments, row.deviceName, row.discType, row.copies,
                    row.discs, row.dataQty, row.dataSizeMb, row.createTime});
}

Result<void> insertDiscInfo(const std::filesystem::path& database, const std::string& discTitle,
                            const std::string& discSerial) {
    return execute(database, "INSERT INTO DiscInfo(DiscTitle, DiscSerial) VALUES (?, ?)",
                   {discTitle, discSerial});
}

Result<void> insertFileHashes(const std::filesystem::path& database, std::int64_t discIndex,
                              const std::vector<checksums::SumsEntry>& files) {
    // With no files nothing is opened, and no FileHash table is created.
    if (files.empty()) {
        return {};
    }
    auto db = openDatabase(database);
    if (!db) {
        return db.error();
    }
    if (auto begun = run(database, db->get(), "BEGIN"); !begun) {
        return begun;
    }
    auto inserted = insertRows(database, db->get(), discIndex, files);
    if (!inserted) {
        (void)run(database, db->get(), "ROLLBACK");  // the rows' error is the one to tell
        return inserted;
    }
    // The rows and the table become visible only with this COMMIT.
    return run(database, db->get(), "COMMIT");
}

Result<void> updateJobResult(const std::filesystem::path& database, const std::string& result,
                             const std::string& jobId) {
    // A JobID that matches no row updates nothing and still succeeds.
    return execute(database, "UPDATE JobInfo SET Result=? WHERE JobID=?", {result, jobId});
}

}  // namespace lodestack::corvath
