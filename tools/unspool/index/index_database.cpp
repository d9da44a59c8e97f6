#include "tools/unspool/index/index_database.h"

#include <sqlite3.h>

#include <array>
#include <charconv>
#include <vector>

#include "discfs/disc_path.h"
#include "tools/unspool/index/local_copy.h"
#include "tools/unspool/reports/unspool_reports.h"

namespace lodestack::unspool {
namespace {

constexpr const char* kTablesQuery = "select tbl_name from sqlite_master";
constexpr const char* kCountQuery = "select count() from FileInfo";
constexpr const char* kSizeQuery = "select sum(FileSize) from FileInfo";
constexpr const char* kLargestDiscQuery = "select max(DiscIndex) from FileInfo";
constexpr const char* kJobQuery = "select JobName, CreateTime from JobInfo";
constexpr const char* kQuantityQuery = "select DataQty, DataSize from JobInfo";

using Row = std::vector<std::string>;  // NULL reads as empty text
using Table = std::vector<Row>;

class Database {
public:
    explicit Database(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }
    ~Database() { sqlite3_close(m_db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool isOpen() const { return m_db != nullptr; }

    // Every row of the answer, or nothing when the statement fails.
    std::optional<Table> query(const char* sql) const {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            return std::nullopt;
        }
        Table table;
        int step;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            Row row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                const auto* text = sqlite3_column_text(statement, column);
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
            table.push_back(std::move(row));
        }
        sqlite3_finalize(statement);
        if (step != SQLITE_DONE) {
            return std::nullopt;
        }
        return table;
    }

    // The one row of a query that must answer with one row of `columns` columns.
    std::optional<Row> singleRow(const char* sql, std::size_t columns) const {
        auto table = query(sql);
        if (!table || table->size() != 1 || table->front().size() != columns) {
            return std::nullopt;
        }
        return std::move(table->front());
    }

private:
    sqlite3* m_db = nullptr;
};

// The leading decimal digits of a text, as the numbers come back from the queries.
template <class T>
T decimal(const std::string& text) {
    T value = 0;
    const char* begin = text.data();
    std::from_chars(begin, begin + text.size(), value);
    return value;
}

bool listsFileInfo(const Database& db) {
    const auto tables = db.query(kTablesQuery);
    if (!tables) {
        return false;
    }
    for (const Row& row : *tables) {
        if (!row.empty() && row.front() == "FileInfo") {
            return true;
        }
    }
    return false;
}

template <class T>
void readNumber(const Database& db, const char* sql, T& into) {
    if (const auto row = db.singleRow(sql, 1)) {
        into = decimal<T>(row->front());
    }
}

}  // namespace

std::optional<DatabaseFacts> readDatabaseFacts(const std::filesystem::path& file) {
    const Database db(file);
    if (!db.isOpen() || !listsFileInfo(db)) {
        return std::nullopt;
    }
    DatabaseFacts facts;
    readNumber(db, kCountQuery, facts.fileCount);
    readNumber(db, kSizeQuery, facts.totalFileSize);
    readNumber(db, kLargestDiscQuery, facts.largestDiscIndex);
    if (const auto job = db.singleRow(kJobQuery, 2)) {
        facts.jobName = (*job)[0];
        facts.createTime = (*job)[1];
    }
    if (const auto quantity = db.singleRow(kQuantityQuery, 2)) {
        facts.dataQty = decimal<std::int64_t>((*quantity)[0]);
        facts.dataSize = decimal<std::int64_t>((*quantity)[1]);
    }
    return facts;
}

IndexCheckOutcome checkIndexDatabase(discfs::DiscFileSystem& disc, const DiscFacts& facts,
                                     std::string_view deviceId,
                                     const std::optional<std::string>& databaseOption) {
    if (!facts.indexDatabase) {
        return {std::nullopt, {}, error_word::kNoIndex};
    }
    const std::string path = discfs::formatDiscPath(deviceId, *facts.indexDatabase);
    IndexCheckOutcome unsuited{std::nullopt, path, error_word::kDatabaseUnsuited};
    if (databaseOption && *databaseOption != path) {
        return unsuited;
    }
    // SQLite reads files, not discs: it gets a private copy of the database.
    const auto copy = LocalCopy::of(disc, *facts.indexDatabase);
    if (!copy) {
        return unsuited;
    }
    auto read = readDatabaseFacts(copy->path());
    if (!read || !read->suitsJob()) {
        return unsuited;
    }
    return {std::move(read), path, {}};
}

}  // namespace lodestack::unspool
