/*
 * Holds a read-only SQLite connection and its prepared statements. Each one owns its raw handle
 * and gives it up on move, leaving null. Move assignment is deleted, so a handle is never
 * replaced. sqlite3_close leaves a connection open while statements on it remain, so Statements
 * should end before their SqliteReader. Reads go through step and the column getters; bind sets
 * parameters before the first step.
 */
#include "app/catalogue/model/sqlite_reader.h"

#include <sqlite3.h>

#include <vector>

namespace lodestack::catalogue {

Statement::~Statement() {
    // Finalizing a null statement, as a moved-from object holds, does nothing.
    sqlite3_finalize(m_statement);
}

bool Statement::step() {
    // SQLITE_DONE and every error both give false, so a caller cannot tell an early error from the
    // end.
    return sqlite3_step(m_statement) == SQLITE_ROW;
}

int Statement::columnCount() const {
    return sqlite3_column_count(m_statement);
}

std::string Statement::columnName(int column) const {
    const char* name = sqlite3_column_name(m_statement, column);
    return name ? name : "";
}

std::string_view Statement::textView(int column) const {
    const auto* bytes = sqlite3_column_text(m_statement, column);
    // A NULL column yields a null pointer and reads as an empty view.
    if (bytes == nullptr) {
        return {};
    }
    // The length is asked after the text, so it counts the bytes of the UTF-8 form just returned.
    const int length = sqlite3_column_bytes(m_statement, column);
    return {reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)};
}

std::string Statement::text(int column) const {
    return std::string(textView(column));
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

void Statement::bind(int parameter, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive this call.
    sqlite3_bind_text(m_statement, parameter, value.data(), static_cast<int>(value.size()),
                      SQLITE_TRANSIENT);
}

void Statement::bind(int parameter, std::int64_t value) {
    sqlite3_bind_int64(m_statement, parameter, value);
}

Result<SqliteReader> SqliteReader::open(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    // SQLITE_OPEN_READONLY without SQLITE_OPEN_CREATE: a missing file fails instead of being
    // created.
    const int status = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // The reader takes the handle before the status check, so a handle SQLite returns with a
    // failure is closed too, and it stays alive for sqlite3_errmsg.
    SqliteReader reader(db);
    if (status != SQLITE_OK) {
        return makeError("cannot open the database " + file.string() + ": " + sqlite3_errmsg(db),
                         status);
    }
    // Opening is lazy; reading the schema proves the file is a database.
    const int probe = sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    if (probe != SQLITE_OK) {
        return makeError("not a database: " + file.string() + ": " + sqlite3_errmsg(db), probe);
    }
    return reader;
}

SqliteReader::~SqliteReader() {
    sqlite3_close(m_db);
}

Result<Statement> SqliteReader::prepare(std::string_view sql) const {
    sqlite3_stmt* statement = nullptr;
    const int status =
        sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    if (status != SQLITE_OK) {
        sqlite3_finalize(statement);
        return makeError(
            std::string("cannot prepare \"") + std::string(sql) + "\": " + sqlite3_errmsg(m_db),
            status);
    }
    return Statement(statement);
}

Result<std::vector<std::string>> SqliteReader::tableNames() const {
    // sqlite_master also has index and trigger rows, so a table name may appear more than once;
    // callers only test for presence.
    auto statement = prepare("select tbl_name from sqlite_master");
    if (!statement) {
        return statement.error();
    }
    std::vector<std::string> names;
    // A step error ends the loop like the end of the rows, so the list may be partial.
    while (statement->step()) {
        names.push_back(statement->text(0));
    }
    return names;
}

}  // namespace lodestack::catalogue
