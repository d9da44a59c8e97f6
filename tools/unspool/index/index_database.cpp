/*
 * Reads the facts unspool needs from an SQLite index database held as a local file, and the set of
 * segment files that database lists. Every reader opens its own Database, which opens the file
 * read-only, withdraws trust from the schema and bounds each query by a progress count. query
 * gathers every row as text, and singleRow and checkTable build on it. checkIndexDatabase is the
 * path from the disc: it requires an index database, compares it with --database, copies it off
 * with LocalCopy and reads its facts, turning each later failure into kDatabaseUnsuited with the
 * disc path.
 */
#include "tools/unspool/index/index_database.h"

#include <sqlite3.h>

#include <array>
#include <charconv>
#include <map>
#include <vector>

#include "discfs/disc_path.h"
#include "tools/unspool/copy/segment_names.h"
#include "tools/unspool/index/local_copy.h"
#include "tools/unspool/reports/unspool_reports.h"

namespace lodestack::unspool {
namespace {

// Looks the table up in sqlite_master whatever the case of its name; the type and the CREATE text
// tell a plain table from a view or a virtual table.
constexpr const char* kFileInfoKind =
    "select type, sql from sqlite_master where name = 'FileInfo' collate nocase";
constexpr const char* kJobInfoKind =
    "select type, sql from sqlite_master where name = 'JobInfo' collate nocase";
// Only rows whose FileName ends in a dot and three digits, as in "big.iso.001", or in those
// followed by ".end", as in "big.iso.003.end", come back.
constexpr const char* kSegmentRowsQuery =
    "select FilePath, FileName from FileInfo "
    "where FileName glob '*.[0-9][0-9][0-9]' or FileName glob '*.[0-9][0-9][0-9].end'";

// The database comes from a disc: a crafted one must not keep unspool busy or
// take its memory. A query may run this many steps of SQLite's machine, far more
// than a real index of millions of rows asks; SQLite's heap is bounded as a whole.
constexpr int kProgressInterval = 10'000;
// The handler runs every kProgressInterval steps, so a query stops after about 10,000 × 100,000 =
// one billion steps.
constexpr int kProgressCallsPerQuery = 100'000;
constexpr sqlite3_int64 kHeapLimit = 256 * 1024 * 1024;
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
        // The heap limit applies to the whole SQLite library in the process, not to this
        // connection alone.
        sqlite3_hard_heap_limit64(kHeapLimit);
        if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // The handle is closed even when the open fails, since SQLite may hand one back then
            // too; a null m_db marks the failure for isOpen.
            sqlite3_close(m_db);
            m_db = nullptr;
            return;
        }
        // Defensive mode blocks the features that can corrupt a database file, and an untrusted
        // schema keeps the file's views and triggers from calling functions not marked harmless.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_progress_handler(m_db, kProgressInterval, &Database::onProgress, this);
    }
    ~Database() { sqlite3_close(m_db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool isOpen() const { return m_db != nullptr; }

    // Every row of the answer, or nothing when the statement fails.
    std::optional<Table> query(const char* sql) const {
        m_progressCalls = 0;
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

    // A real table, not a view or a virtual table whose rows a crafted file makes up.
    bool holdsTable(const char* kindQuery) const { return checkTable(kindQuery, "").ok(); }

    // Why the file is not the database it should be, for the table of that name.
    Result<void> checkTable(const char* kindQuery, std::string_view name) const {
        const auto kinds = query(kindQuery);
        if (!kinds) {
            return makeError("it is no SQLite database");
        }
        if (kinds->size() != 1 || kinds->front().size() != 2) {
            return makeError("it has no " + std::string(name) + " table");
        }
        const Row& kind = kinds->front();
        // A view or trigger answers a type other than "table"; a virtual table answers "table",
        // but its CREATE text begins "CREATE VIRTUAL".
        if (kind[0] != "table" || kind[1].starts_with("CREATE VIRTUAL")) {
            return makeError("its " + std::string(name) + " is no plain table");
        }
        return {};
    }

private:
    static int onProgress(void* self) {
        // A nonzero return interrupts the running statement, which then fails. The counter is
        // reset at the start of each query, and it is mutable because query is const.
        return ++static_cast<const Database*>(self)->m_progressCalls > kProgressCallsPerQuery;
    }

    sqlite3* m_db = nullptr;
    mutable int m_progressCalls = 0;
};

// The leading decimal digits of a text, as the numbers come back from the queries.
template <class T>
T decimal(const std::string& text) {
    // from_chars reads the leading digits and leaves value at 0 when there are none or the number
    // overflows T: "42.5" gives 42, while "" and, for an unsigned T, "-3" both give 0.
    T value = 0;
    const char* begin = text.data();
    std::from_chars(begin, begin + text.size(), value);
    return value;
}

struct SegmentSetRows {
    std::vector<bool> present;  // by segment number
    int last = 0;               // the number of the ".end" segment
};

// Rows that parseSegmentName refuses are skipped. The set key is FilePath joined by "/" to the
// file name parseSegmentName returns, or that name alone when FilePath is empty.
void addSegmentRow(std::map<std::string, SegmentSetRows>& sets, const Row& row) {
    const auto segment = row.size() == 2 ? parseSegmentName(row[1]) : std::nullopt;
    if (!segment) {
        return;
    }
    const std::string base = row[0].empty() ? segment->fileName : row[0] + "/" + segment->fileName;
    SegmentSetRows& set = sets[base];
    // present grows so that the segment's number is a valid index; for example, number 3 on an
    // empty set gives four slots.
    if (set.present.size() <= static_cast<std::size_t>(segment->number)) {
        set.present.resize(static_cast<std::size_t>(segment->number) + 1);
    }
    set.present[static_cast<std::size_t>(segment->number)] = true;
    if (segment->isLast) {
        set.last = segment->number;
    }
}

bool isComplete(const SegmentSetRows& set) {
    // A set with no ".end" segment is never complete. Otherwise every number from 1 up to the
    // end's number must be present, and numbers above it are ignored: rows 001 and 003.end without
    // 002 fail.
    if (set.last == 0) {
        return false;
    }
    for (int number = 1; number <= set.last; ++number) {
        if (!set.present[static_cast<std::size_t>(number)]) {
            return false;
        }
    }
    return true;
}

template <class T>
void readNumber(const Database& db, const char* sql, T& into) {
    if (const auto row = db.singleRow(sql, 1)) {
        into = decimal<T>(row->front());
    }
}

}  // namespace

Result<DatabaseFacts> readDatabaseFacts(const std::filesystem::path& file) {
    const Database db(file);
    if (!db.isOpen()) {
        return makeError("SQLite cannot open it");
    }
    // A missing or unsuitable FileInfo table fails the whole read with checkTable's reason.
    if (auto table = db.checkTable(kFileInfoKind, "FileInfo"); !table) {
        return table.error();
    }
    DatabaseFacts facts;
    readNumber(db, kCountQuery, facts.fileCount);
    readNumber(db, kSizeQuery, facts.totalFileSize);
    readNumber(db, kLargestDiscQuery, facts.largestDiscIndex);
    // Without a plain JobInfo table, the FileInfo counts are returned alone, with the job name and
    // quantities left empty or 0.
    if (!db.holdsTable(kJobInfoKind)) {
        return facts;
    }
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

SegmentPaths readSegmentPaths(const std::filesystem::path& file) {
    const Database db(file);
    if (!db.isOpen() || !db.holdsTable(kFileInfoKind)) {
        return {};
    }
    const auto rows = db.query(kSegmentRowsQuery);
    if (!rows) {
        return {};
    }
    std::map<std::string, SegmentSetRows> sets;
    for (const Row& row : *rows) {
        addSegmentRow(sets, row);
    }
    SegmentPaths paths;
    for (const auto& [base, set] : sets) {
        for (int number = 1; isComplete(set) && number <= set.last; ++number) {
            paths.insert(segmentFileName(base, number, number == set.last));
        }
    }
    return paths;
}

SegmentPaths readSegmentPathsOf(discfs::DiscFileSystem& disc, const DiscFacts& facts,
                                const std::filesystem::path& workFolder) {
    // No index database means no segments; a copy that fails also gives an empty set, and its
    // error is dropped.
    if (!facts.indexDatabase) {
        return {};
    }
    const auto copy = LocalCopy::of(disc, *facts.indexDatabase, workFolder);
    return copy ? readSegmentPaths(copy->path()) : SegmentPaths{};
}

IndexCheckOutcome checkIndexDatabase(discfs::DiscFileSystem& disc, const DiscFacts& facts,
                                     std::string_view deviceId,
                                     const std::optional<std::string>& databaseOption,
                                     const std::filesystem::path& workFolder) {
    if (!facts.indexDatabase) {
        return {std::nullopt,
                {},
                error_word::kNoIndex,
                "the disc's root does not hold the job's index database as its only file"};
    }
    const std::string path = discfs::formatDiscPath(deviceId, *facts.indexDatabase);
    const auto unsuited = [&](std::string cause) {
        return IndexCheckOutcome{std::nullopt, path, error_word::kDatabaseUnsuited,
                                 std::move(cause)};
    };
    if (databaseOption && *databaseOption != path) {
        return unsuited("the disc's index database " + path + " is not the job's " +
                        *databaseOption);
    }
    // SQLite reads files, not discs: it gets a private copy of the database.
    const auto copy = LocalCopy::of(disc, *facts.indexDatabase, workFolder);
    if (!copy) {
        return unsuited("the index database could not be copied off the disc: " +
                        copy.error().message);
    }
    auto read = readDatabaseFacts(copy->path());
    if (!read) {
        return unsuited("the index database cannot be read: " + read.error().message);
    }
    // A database that opens but counts no files, or no disc index above 0, is not a job's index.
    if (!read->suitsJob()) {
        return unsuited("the index database lists no file of any disc: it is not a job's");
    }
    return {std::move(*read), path, {}, {}};
}

}  // namespace lodestack::unspool
