/*
 * Writes SQLite index databases for the catalogue tests, taking the table definitions and the
 * FileInfo insert from tallyman. Db is a small wrapper over one sqlite3 handle that throws
 * std::runtime_error on any failed open, statement or step, so a broken fixture stops the test
 * instead of leaving a half-written file unnoticed. writeJobDatabase creates every table, inserts
 * the file rows in one transaction, and then adds the JobInfo row and the DiscInfo rows.
 * writeTenColumnJobDatabase builds the older JobInfo without Result, and execute runs raw SQL on
 * any file.
 */
#include "app/catalogue/tests/job_db_fixture.h"

#include <sqlite3.h>

#include <stdexcept>

#include "tools/tallyman/index_database.h"

namespace lodestack::catalogue::testing {
namespace {

class Db {
public:
    // sqlite3_open creates the file when it does not exist, which execute relies on.
    explicit Db(const std::filesystem::path& file) {
        if (sqlite3_open(file.c_str(), &m_db) != SQLITE_OK) {
            throw std::runtime_error("cannot open " + file.string());
        }
    }
    // sqlite3_close accepts a null handle.
    ~Db() { sqlite3_close(m_db); }
    // sqlite3_exec runs every statement in the text, so one call can create a table and insert
    // into it.
    void exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error(sql + ": " + text);
        }
    }
    // Binds texts and integers in order.
    template <class... Values>
    void run(const std::string& sql, const Values&... values) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(m_db));
        }
        int column = 0;
        (bind(statement, ++column, values), ...);
        const int status = sqlite3_step(statement);
        sqlite3_finalize(statement);
        if (status != SQLITE_DONE) {
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(m_db));
        }
    }

private:
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string need not outlive the statement.
    static void bind(sqlite3_stmt* statement, int column, const std::string& value) {
        sqlite3_bind_text(statement, column, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
    }
    // An empty optional binds NULL, used for a JobRow whose result is unset.
    static void bind(sqlite3_stmt* statement, int column, const std::optional<std::string>& v) {
        if (v) {
            bind(statement, column, *v);
        } else {
            sqlite3_bind_null(statement, column);
        }
    }
    static void bind(sqlite3_stmt* statement, int column, std::int64_t value) {
        sqlite3_bind_int64(statement, column, value);
    }
    sqlite3* m_db = nullptr;
};

// The device name is always "sim:dvd1 Virtual drive". withResult picks the eleven-column insert
// that also binds job.result.
void insertJob(Db& db, const JobRow& job, bool withResult) {
    constexpr const char* kWithResult =
        "INSERT INTO JobInfo(JobID, JobName, Comments, DeviceName, DiscType, Copies, Discs, "
        "DataQty, DataSize, CreateTime, Result) VALUES (?,?,?,?,?,?,?,?,?,?,?)";
    constexpr const char* kWithoutResult =
        "INSERT INTO JobInfo(JobID, JobName, Comments, DeviceName, DiscType, Copies, Discs, "
        "DataQty, DataSize, CreateTime) VALUES (?,?,?,?,?,?,?,?,?,?)";
    const std::string sql = withResult ? kWithResult : kWithoutResult;
    const std::string device = "sim:dvd1 Virtual drive";
    if (withResult) {
        db.run(sql, job.jobId, job.jobName, job.comments, device, job.discType, job.copies,
               job.discs, job.dataQty, job.dataSize, job.createTime, job.result);
    } else {
        db.run(sql, job.jobId, job.jobName, job.comments, device, job.discType, job.copies,
               job.discs, job.dataQty, job.dataSize, job.createTime);
    }
}

}  // namespace

// Row numbers start at 1 and are bound first, and each file's type is derived by
// tallyman::fileTypeOf from its name. Sizes and disc indexes are cast to std::int64_t to reach the
// integer bind.
void writeJobDatabase(const std::filesystem::path& file, const std::optional<JobRow>& job,
                      const std::vector<FileRow>& files,
                      const std::vector<std::pair<std::string, std::string>>& discs) {
    Db db(file);
    for (const auto create : tallyman::kCreateTables) {
        db.exec(std::string(create));
    }
    // One transaction for all file rows rather than one per row.
    db.exec("BEGIN");
    std::int64_t row = 1;
    for (const auto& f : files) {
        db.run(std::string(tallyman::kInsertFileInfo), row++, f.folder, f.name,
               tallyman::fileTypeOf(f.name), static_cast<std::int64_t>(f.size),
               static_cast<std::int64_t>(f.discIndex), f.date);
    }
    db.exec("COMMIT");
    // An empty job leaves JobInfo created but without rows.
    if (job) {
        insertJob(db, *job, true);
    }
    // Each pair is a disc title and its serial.
    for (const auto& [title, serial] : discs) {
        db.run("INSERT INTO DiscInfo(DiscTitle, DiscSerial) VALUES (?, ?)", title, serial);
    }
}

// Creates only FileInfo and a JobInfo without Result; there is no DiscInfo table.
void writeTenColumnJobDatabase(const std::filesystem::path& file, const JobRow& job) {
    Db db(file);
    db.exec(std::string(tallyman::kCreateFileInfo));
    db.exec(
        "CREATE TABLE JobInfo (JobID TEXT, JobName TEXT, Comments TEXT, DeviceName TEXT, "
        "DiscType TEXT, Copies INTEGER, Discs INTEGER, DataQty INTEGER, DataSize INTEGER, "
        "CreateTime NUMERIC)");
    insertJob(db, job, false);
}

void execute(const std::filesystem::path& file, const std::string& sql) {
    // The temporary Db closes the file as soon as the statement ends.
    Db(file).exec(sql);
}

}  // namespace lodestack::catalogue::testing
