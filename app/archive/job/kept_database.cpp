#include "app/archive/job/kept_database.h"

#include <sqlite3.h>

#include <memory>
#include <variant>
#include <vector>

namespace lodestack::corvath {

namespace {

using Value = std::variant<std::string, std::int64_t>;

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

Error sqliteError(const std::filesystem::path& database, sqlite3* db, std::string_view what) {
    return makeError(std::string(what) + " in " + database.string() + ": " +
                         (db ? sqlite3_errmsg(db) : "out of memory"),
                     db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM);
}

Result<void> execute(const std::filesystem::path& database, const char* statementText,
                     const std::vector<Value>& values) {
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_ptr<sqlite3, CloseDatabase> db(raw);
    if (opened != SQLITE_OK) {
        return sqliteError(database, db.get(), "cannot open the index database");
    }
    sqlite3_busy_timeout(db.get(), 2000);
    sqlite3_stmt* rawStatement = nullptr;
    if (sqlite3_prepare_v2(db.get(), statementText, -1, &rawStatement, nullptr) != SQLITE_OK) {
        return sqliteError(database, db.get(), "cannot prepare a statement");
    }
    std::unique_ptr<sqlite3_stmt, FinalizeStatement> statement(rawStatement);
    int index = 1;
    for (const auto& value : values) {
        const int bound =
            std::holds_alternative<std::string>(value)
                ? sqlite3_bind_text(statement.get(), index, std::get<std::string>(value).data(),
                                    static_cast<int>(std::get<std::string>(value).size()),
                                    SQLITE_TRANSIENT)
                : sqlite3_bind_int64(statement.get(), index, std::get<std::int64_t>(value));
        if (bound != SQLITE_OK) {
            return sqliteError(database, db.get(), "cannot bind a value");
        }
        ++index;
    }
    if (sqlite3_step(statement.get()) != SQLITE_DONE) {
        return sqliteError(database, db.get(), "cannot write a row");
    }
    return {};
}

}  // namespace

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

Result<void> updateJobResult(const std::filesystem::path& database, const std::string& result,
                             const std::string& jobId) {
    return execute(database, "UPDATE JobInfo SET Result=? WHERE JobID=?", {result, jobId});
}

}  // namespace lodestack::corvath
