/*
 * Decides whether a file is a job database, an importable one, or neither, and reads its JobInfo
 * and DiscInfo rows. Every reader opens the file read-only through SqliteReader and lists its
 * tables first. Then it checks the JobInfo column names by position before it reads any row.
 * readJobDatabase accepts exactly one JobInfo row. importableJobId also needs a FileInfo table and
 * takes the first row's JobID however many rows follow. isSafeFileStem is the separate check a job
 * ID must pass before it names a file.
 */
#include "app/catalogue/model/job_database.h"

#include <algorithm>
#include <iterator>

#include "app/catalogue/model/sqlite_reader.h"

namespace lodestack::catalogue {
namespace {

constexpr std::string_view kSelectJobInfo = "select * from JobInfo";
constexpr std::string_view kSelectDiscInfo = "select * from DiscInfo";
constexpr std::string_view kNullText = "(null)";
// The optional eleventh column, index 10; a table with only the ten checked columns leaves the
// result empty.
constexpr int kResultColumn = 10;

bool hasTable(const std::vector<std::string>& tables, std::string_view name) {
    return std::find(tables.begin(), tables.end(), name) != tables.end();
}

// Names are compared slot by slot, so the ten columns must come first and in order; extra columns
// after them are allowed.
bool hasJobColumns(const Statement& statement) {
    constexpr int count = static_cast<int>(std::size(kJobInfoColumns));
    if (statement.columnCount() < count) {
        return false;
    }
    for (int column = 0; column < count; ++column) {
        if (statement.columnName(column) != kJobInfoColumns[column]) {
            return false;
        }
    }
    return true;
}

// The numbers are read as decimal texts; anything else reads as 0.
std::int32_t int32At(const Statement& statement, int column) {
    return static_cast<std::int32_t>(statement.integer(column));
}

// Columns are read by position, which holds only because hasJobColumns checked the order; column 3
// (DeviceName) is not read.
TJobInfo jobFromRow(const Statement& row, const std::filesystem::path& file) {
    TJobInfo job;
    job.databasePath = file;
    job.jobId = row.text(0);
    job.jobName = row.text(1);
    job.comments = row.text(2);
    job.discType = row.text(4);
    job.copies = row.text(5);
    job.discs = int32At(row, 6);
    job.dataQty = int32At(row, 7);
    job.dataSize = int32At(row, 8);
    job.createTime = row.text(9);
    if (row.columnCount() > kResultColumn) {
        job.result = row.text(kResultColumn);
    }
    return job;
}

}  // namespace

std::optional<TJobInfo> readJobDatabase(const std::filesystem::path& file) {
    auto db = SqliteReader::open(file);
    if (!db) {
        return std::nullopt;
    }
    const auto tables = db->tableNames();
    if (!tables || !hasTable(*tables, "JobInfo")) {
        return std::nullopt;
    }
    auto rows = db->prepare(kSelectJobInfo);
    // A JobInfo without rows fails here on the first step.
    if (!rows || !hasJobColumns(*rows) || !rows->step()) {
        return std::nullopt;
    }
    TJobInfo job = jobFromRow(*rows, file);
    if (rows->step()) {
        return std::nullopt;  // a job database holds one job
    }
    return job;
}

Result<std::string> importableJobId(const std::filesystem::path& file) {
    auto db = SqliteReader::open(file);
    if (!db) {
        return db.error();
    }
    const auto tables = db->tableNames();
    if (!tables || !hasTable(*tables, "FileInfo") || !hasTable(*tables, "JobInfo")) {
        return makeError("no FileInfo and JobInfo tables in " + file.string());
    }
    auto rows = db->prepare(kSelectJobInfo);
    if (!rows || !hasJobColumns(*rows)) {
        return makeError("JobInfo of " + file.string() + " is not a job table");
    }
    // Unlike readJobDatabase, further rows are not checked.
    if (!rows->step()) {
        return makeError("JobInfo of " + file.string() + " holds no job");
    }
    return rows->text(0);
}

// Only the exact names "." and ".." are refused, so "..x" passes; any "/" or NUL byte refuses the
// ID, e.g. "a/b".
bool isSafeFileStem(std::string_view jobId) {
    return !jobId.empty() && jobId != "." && jobId != ".." &&
           jobId.find('/') == std::string_view::npos && jobId.find('\0') == std::string_view::npos;
}

std::vector<DiscRow> readDiscList(const std::filesystem::path& file) {
    std::vector<DiscRow> discs;
    auto db = SqliteReader::open(file);
    if (!db) {
        return discs;
    }
    auto rows = db->prepare(kSelectDiscInfo);
    // Column 2 is read below, so fewer than three columns gives an empty list; column 0 is never
    // read.
    if (!rows || rows->columnCount() < 3) {
        return discs;
    }
    while (rows->step()) {
        std::string serial = rows->text(2);
        // This compares against the literal text "(null)"; an SQL NULL already reads as empty
        // through text().
        if (serial == kNullText) {
            serial.clear();
        }
        discs.push_back({rows->text(1), std::move(serial)});
    }
    return discs;
}

}  // namespace lodestack::catalogue
