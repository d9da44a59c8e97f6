/*
 * Searches the FileInfo table of job databases with an SQLite query. Its name test calls a
 * wildcard matcher registered on each connection, and optional size and date conditions are added.
 * selectFor and bindFilters must agree on the order of the placeholders. searchJob builds one hit
 * per row. searchFolder lists the jobs, runs searchJob on up to four threads and gathers hits and
 * errors in list order.
 */
#include "siblings/quarry/search/file_search.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "app/catalogue/model/job_list.h"
#include "app/catalogue/model/job_summary.h"
#include "app/catalogue/model/sqlite_reader.h"
#include "app/catalogue/model/wildcard.h"

namespace lodestack::quarry {
namespace {

using catalogue::SqliteReader;
using catalogue::WildcardMask;

constexpr const char* kMatchFunction = "quarry_name_matches";
constexpr unsigned kMostThreads = 4;

void matchName(sqlite3_context* context, int, sqlite3_value** values) {
    // The user data is the mask that searchJob registered with the function, and that mask lives
    // until searchJob returns.
    const auto* mask = static_cast<const WildcardMask*>(sqlite3_user_data(context));
    const auto* text = sqlite3_value_text(values[0]);
    const int length = sqlite3_value_bytes(values[0]);
    // A NULL file name never matches; the text is fetched before its byte count, the order SQLite
    // needs for the count to describe that text.
    const bool matches = text != nullptr && mask->matches({reinterpret_cast<const char*>(text),
                                                           static_cast<std::size_t>(length)});
    sqlite3_result_int(context, matches ? 1 : 0);
}

// The statement with a condition per given filter; values are bound in this order.
std::string selectFor(const SearchQuery& query) {
    std::string sql =
        "select FilePath, FileName, FileSize, DiscIndex, FileDateTime from FileInfo where ";
    sql += kMatchFunction;
    sql += "(FileName)";
    if (query.minSize) {
        sql += " and FileSize >= ?";
    }
    if (query.maxSize) {
        sql += " and FileSize <= ?";
    }
    if (query.fromDate) {
        // Only the first ten characters of FileDateTime, its yyyy-mm-dd part, are compared as
        // text, so a toDate of 2023-12-31 still includes 2023-12-31 23:00:00.
        sql += " and substr(FileDateTime, 1, 10) >= ?";
    }
    if (query.toDate) {
        sql += " and substr(FileDateTime, 1, 10) <= ?";
    }
    return sql;
}

void bindFilters(catalogue::Statement& statement, const SearchQuery& query) {
    int parameter = 0;
    const auto bindSize = [&](std::uint64_t size) {
        // SQLite integers are signed, so sizes above INT64_MAX are clamped to that value before
        // binding.
        statement.bind(++parameter,
                       static_cast<std::int64_t>(std::min<std::uint64_t>(size, INT64_MAX)));
    };
    if (query.minSize) {
        bindSize(*query.minSize);
    }
    if (query.maxSize) {
        bindSize(*query.maxSize);
    }
    if (query.fromDate) {
        statement.bind(++parameter, std::string_view(*query.fromDate));
    }
    if (query.toDate) {
        statement.bind(++parameter, std::string_view(*query.toDate));
    }
}

}  // namespace

bool isDate(std::string_view text) {
    // Requires ten characters with dashes at positions 4 and 7 and digits everywhere else, then
    // range-checks the month and day; 2024-13-01 fails on the month.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return false;
    }
    for (const std::size_t at : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[at] < '0' || text[at] > '9') {
            return false;
        }
    }
    const int month = (text[5] - '0') * 10 + (text[6] - '0');
    const int day = (text[8] - '0') * 10 + (text[9] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

Result<std::vector<SearchHit>> searchJob(const catalogue::TJobInfo& job, const SearchQuery& query) {
    auto db = SqliteReader::open(job.databasePath);
    if (!db) {
        return db.error();
    }
    // A full scan reads straight from the mapped file rather than copying each page.
    sqlite3_exec(db->raw(), "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);
    // The mask lives on this stack frame and is handed to SQLite as user data, so it must outlast
    // every step of the statement below; both end when this function returns.
    const WildcardMask mask(query.nameMask);
    sqlite3_create_function_v2(db->raw(), kMatchFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                               const_cast<WildcardMask*>(&mask), matchName, nullptr, nullptr,
                               nullptr);
    auto rows = db->prepare(selectFor(query));
    if (!rows) {
        return rows.error();
    }
    bindFilters(*rows, query);
    std::vector<SearchHit> hits;
    while (rows->step()) {
        SearchHit hit;
        hit.jobName = job.jobName;
        hit.jobId = job.jobId;
        hit.database = job.databasePath;
        hit.folder = rows->text(0);
        hit.name = rows->text(1);
        // A negative stored size is reported as 0.
        hit.size = static_cast<std::uint64_t>(std::max<std::int64_t>(rows->integer(2), 0));
        hit.discIndex = rows->integer(3);
        // The disc title is derived from the job ID and the row's disc index rather than read from
        // the row.
        hit.discTitle = catalogue::discTitle(job.jobId, hit.discIndex);
        hit.date = rows->text(4);
        hits.push_back(std::move(hit));
    }
    return hits;
}

FolderSearch searchFolder(const std::filesystem::path& folderOrFile, const SearchQuery& query) {
    catalogue::JobList jobs;
    // The * mask keeps every job that the catalogue finds at the path, which may be a folder or a
    // single database file.
    jobs.list(folderOrFile, WildcardMask("*"));
    const auto& list = jobs.jobs();

    // Jobs are searched side by side; each keeps its own slot so the order stays fixed.
    std::vector<Result<std::vector<SearchHit>>> found(list.size(), std::vector<SearchHit>{});
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // next++ hands out each index exactly once across threads, and a thread stops as soon as
        // it draws an index past the end.
        for (std::size_t i = next++; i < list.size(); i = next++) {
            found[i] = searchJob(list[i], query);
        }
    };
    const unsigned threads =
        std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, kMostThreads);
    {
        std::vector<std::jthread> workers;
        // The calling thread works too, so t starts at 1: four threads and ten jobs start three
        // workers, and a single job starts none.
        for (unsigned t = 1; t < std::min<std::size_t>(threads, list.size()); ++t) {
            workers.emplace_back(work);
        }
        // Leaving this block joins the jthreads, so every slot is filled before the results are
        // read.
        work();
    }

    FolderSearch search;
    // jobsSearched counts every listed job, including the ones whose search failed.
    search.jobsSearched = list.size();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!found[i]) {
            search.errors.push_back(found[i].error().message);
            continue;
        }
        auto& hits = found[i].value();
        search.hits.insert(search.hits.end(), std::make_move_iterator(hits.begin()),
                           std::make_move_iterator(hits.end()));
    }
    return search;
}

}  // namespace lodestack::quarry
