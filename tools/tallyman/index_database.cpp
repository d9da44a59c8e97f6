#include "tools/tallyman/index_database.h"

#include <sqlite3.h>

#include <cstdio>
#include <ctime>

#include "platform/text/text.h"

namespace lodestack::tallyman {
namespace {

void bindText(sqlite3_stmt* statement, int column, const std::string& value) {
    sqlite3_bind_text(statement, column, value.data(), static_cast<int>(value.size()),
                      SQLITE_TRANSIENT);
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
    const int status =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<IndexDatabase> index(new IndexDatabase(db));
    if (status != SQLITE_OK) {
        return makeError("cannot open the index database " + path + ": " + sqlite3_errmsg(db),
                         status);
    }
    // Opening is lazy; reading the schema proves the file is a database.
    const int probe = sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    if (probe != SQLITE_OK) {
        return makeError("not an index database: " + path + ": " + sqlite3_errmsg(db), probe);
    }
    // The file is built by this process alone and used only after it ends, so its
    // rollback journal can stay in memory: a commit then costs one disc sync.
    index->execute("PRAGMA journal_mode = MEMORY");
    index->execute("PRAGMA cache_size = -65536");  // one job's rows without spilling to disk
    // One transaction for the three tables; a failed CREATE (a table left from an
    // earlier run of the job) fails alone and the others are still made.
    index->execute("BEGIN");
    for (std::string_view create : kCreateTables) {
        index->execute(create);
    }
    index->execute("COMMIT");
    sqlite3_prepare_v2(db, kInsertFileInfo.data(), static_cast<int>(kInsertFileInfo.size()),
                       &index->m_insert, nullptr);
    return index;
}

IndexDatabase::~IndexDatabase() {
    sqlite3_finalize(m_insert);
    sqlite3_close(m_db);
}

void IndexDatabase::execute(std::string_view statement) {
    sqlite3_exec(m_db, std::string(statement).c_str(), nullptr, nullptr, nullptr);
}

void IndexDatabase::begin() {
    execute("BEGIN");
}

void IndexDatabase::commit() {
    execute("COMMIT");
}

void IndexDatabase::rollback() {
    execute("ROLLBACK");
}

void IndexDatabase::addFile(const IndexedFile& file) {
    const std::int64_t row = m_nextRow++;
    if (m_insert == nullptr) {
        return;  // an older FileInfo table of another shape: the rows are missing
    }
    sqlite3_bind_int64(m_insert, 1, row);
    bindText(m_insert, 2, text::escapeInvalidUtf8(file.folder));
    bindText(m_insert, 3, text::escapeInvalidUtf8(file.name));
    bindText(m_insert, 4, fileTypeOf(text::escapeInvalidUtf8(file.ownName)));
    sqlite3_bind_int64(m_insert, 5, static_cast<sqlite3_int64>(file.size));
    sqlite3_bind_int(m_insert, 6, file.discIndex);
    bindText(m_insert, 7, localDateTimeText(file.lastWriteTime));
    sqlite3_step(m_insert);
    sqlite3_reset(m_insert);
    sqlite3_clear_bindings(m_insert);
}

}  // namespace lodestack::tallyman
