#pragma once
// A read-only SQLite connection and its statements, owned by RAII. The catalogue,
// the job details and the search tools only read index databases: a database may
// come from elsewhere (an import, a disc), so it is never written to on the way.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace lodestack::catalogue {

class Statement {
public:
    Statement(Statement&& other) noexcept : m_statement(other.m_statement) {
        other.m_statement = nullptr;
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;
    ~Statement();

    // True while a row is available; false at the end and on an error.
    bool step();

    int columnCount() const;
    std::string columnName(int column) const;
    std::string text(int column) const;           // UTF-8; NULL reads as empty
    std::string_view textView(int column) const;  // valid until the next step
    std::int64_t integer(int column) const;

    void bind(int parameter, std::string_view value);
    void bind(int parameter, std::int64_t value);

private:
    friend class SqliteReader;
    explicit Statement(sqlite3_stmt* statement) : m_statement(statement) {}
    sqlite3_stmt* m_statement;
};

class SqliteReader {
public:
    // Fails when the file is missing or is not an SQLite database.
    static Result<SqliteReader> open(const std::filesystem::path& file);
    SqliteReader(SqliteReader&& other) noexcept : m_db(other.m_db) { other.m_db = nullptr; }
    SqliteReader(const SqliteReader&) = delete;
    SqliteReader& operator=(const SqliteReader&) = delete;
    SqliteReader& operator=(SqliteReader&&) = delete;
    ~SqliteReader();

    Result<Statement> prepare(std::string_view sql) const;
    // The names of the tables ("select tbl_name from sqlite_master"); fails when
    // the schema cannot be read.
    Result<std::vector<std::string>> tableNames() const;

    sqlite3* raw() const { return m_db; }

private:
    explicit SqliteReader(sqlite3* db) : m_db(db) {}
    sqlite3* m_db;
};

}  // namespace lodestack::catalogue
