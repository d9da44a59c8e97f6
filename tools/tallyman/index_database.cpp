#include "tools/tallyman/index_database.h"

#include <sqlite3.h>

#include <cstdio>
#include <ctime>

#include "platform/text/text.h"

namespace lodestack::tallyman {
namespace {

// Bound without a copy: every value outlives the step that reads it, and each row
// binds all its values afresh.
void bindText(sqlite3_stmt* statement, int column, std::string_view value) {
    sqlite3_bind_text(statement, column, value.data(), static_cast<int>(value.size()),
                      SQLITE_STATIC);
}

}  // namespace

std::string fileTypeOf(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string localDateTimeText(std::int64_t unixSeconds) {
    const auto moment = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    localtime_r(&moment, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

Result<std::unique_ptr<IndexDatabase>> IndexDatabase::open(const std::string& path) {
    sqlite3* db = nullptr;
    // One thread uses the connection: SQLite need not lock it for every call.
    const int status =
        sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<IndexDatabase> index(new IndexDatabase(db, path));
    if (status != SQLITE_OK) {
        return index->failure("cannot open the index database", status);
    }
    // Opening is lazy; reading the schema proves the file is a database.
    const int probe = sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    if (probe != SQLITE_OK) {
        return index->failure("not an index database", probe);
    }
    // SQLite falls back to reading only when the file is write-protected.
    if (sqlite3_db_readonly(db, "main") == 1) {
        return index->failure("cannot write the index database", SQLITE_READONLY);
    }
    // The file is built by this process alone and used only after it ends, so its
    // rollback journal can stay in memory: a commit then costs one disc sync.
    if (auto set = index->execute("PRAGMA journal_mode = MEMORY"); !set) {
        return set.error();
    }
    // One job's rows without spilling to disk.
    if (auto set = index->execute("PRAGMA cache_size = -65536"); !set) {
        return set.error();
    }
    if (auto created = index->createTables(); !created) {
        return created.error();
    }
    sqlite3_prepare_v2(db, kInsertFileInfo.data(), static_cast<int>(kInsertFileInfo.size()),
                       &index->m_insert, nullptr);
    return index;
}

// One transaction for the three tables; a CREATE that fails because the table is
// left from an earlier run of the job fails alone and the others are still made.
Result<void> IndexDatabase::createTables() {
    if (auto begun = begin(); !begun) {
        return begun;
    }
    for (std::string_view create : kCreateTables) {
        const int status =
            sqlite3_exec(m_db, std::string(create).c_str(), nullptr, nullptr, nullptr);
        if (status != SQLITE_OK && status != SQLITE_ERROR) {
            rollback();
            return failure("cannot create the tables of", status);
        }
    }
    return commit();
}

IndexDatabase::~IndexDatabase() {
    sqlite3_finalize(m_insert);
    sqlite3_close(m_db);
}

Error IndexDatabase::failure(std::string_view what, int status) const {
    const char* reason = m_db != nullptr ? sqlite3_errmsg(m_db) : sqlite3_errstr(status);
    return makeError(std::string(what) + " " + m_path + ": " + reason, status);
}

Result<void> IndexDatabase::execute(std::string_view statement) {
    const int status =
        sqlite3_exec(m_db, std::string(statement).c_str(), nullptr, nullptr, nullptr);
    if (status != SQLITE_OK) {
        return failure("cannot write the index database", status);
    }
    return {};
}

Result<void> IndexDatabase::begin() {
    return execute("BEGIN");
}

Result<void> IndexDatabase::commit() {
    return execute("COMMIT");
}

void IndexDatabase::rollback() {
    // Nothing is left to save when the rollback itself fails: SQLite undoes the
    // transaction when the database is closed.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

Result<void> IndexDatabase::addFile(const IndexedFile& file) {
    const std::int64_t row = m_nextRow++;
    if (m_insert == nullptr) {
        return {};  // an older FileInfo table of another shape: the rows are missing
    }
    // Rows come folder by folder: one conversion of the folder serves its files.
    if (file.folder != m_lastFolder) {
        m_lastFolder.assign(file.folder);
        m_lastFolderText = text::escapeInvalidUtf8(file.folder);
    }
    const std::string name = text::escapeInvalidUtf8(file.name);
    std::string ownName;  // converted apart only when the disc name differs
    if (file.ownName != file.name) {
        ownName = text::escapeInvalidUtf8(file.ownName);
    }
    const std::string type = fileTypeOf(file.ownName != file.name ? ownName : name);
    sqlite3_bind_int64(m_insert, 1, row);
    bindText(m_insert, 2, m_lastFolderText);
    bindText(m_insert, 3, name);
    bindText(m_insert, 4, type);
    sqlite3_bind_int64(m_insert, 5, static_cast<sqlite3_int64>(file.size));
    sqlite3_bind_int(m_insert, 6, file.discIndex);
    // Files of one folder are often written in one second: one conversion serves them.
    if (file.lastWriteTime != m_lastTime || m_lastTimeText.empty()) {
        m_lastTime = file.lastWriteTime;
        m_lastTimeText = localDateTimeText(file.lastWriteTime);
    }
    bindText(m_insert, 7, m_lastTimeText);
    const int status = sqlite3_step(m_insert);
    // A row number taken by an earlier run of the job leaves that row out.
    Result<void> stored = status == SQLITE_DONE || status == SQLITE_CONSTRAINT
                              ? Result<void>()
                              : Result<void>(failure("cannot store a row in", status));
    sqlite3_reset(m_insert);
    sqlite3_clear_bindings(m_insert);
    return stored;
}

}  // namespace lodestack::tallyman
