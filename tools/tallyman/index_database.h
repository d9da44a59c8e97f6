#pragma once
// The job's index database: the three tables, and one FileInfo row per file or
// segment placed, written in one transaction with bound values.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tools/tallyman/plan_ports.h"

struct sqlite3;
struct sqlite3_stmt;

namespace lodestack::tallyman {

inline constexpr std::string_view kCreateFileInfo =
    "CREATE TABLE FileInfo (\n"
    "\trow_num INTEGER DEFAULT 0 PRIMARY KEY,\n"
    "\tFilePath VARCHAR(256),\n"
    "\tFileName VARCHAR(256),\n"
    "\tFileType VARCHAR(64),\n"
    "\tFileSize INTEGER DEFAULT 0,\n"
    "\tDiscIndex INTEGER DEFAULT 0,\n"
    "\tFileDateTime DATETIME\n"
    ")";

inline constexpr std::string_view kCreateJobInfo =
    "CREATE TABLE JobInfo (\n"
    "\tJobID TEXT,\n"
    "\tJobName TEXT,\n"
    "\tComments TEXT DEFAULT ' ',\n"
    "\tDeviceName TEXT,\n"
    "\tDiscType TEXT,\n"
    "\tCopies INTEGER DEFAULT 0,\n"
    "\tDiscs INTEGER DEFAULT 0,\n"
    "\tDataQty INTEGER DEFAULT 0,\n"
    "\tDataSize INTEGER DEFAULT 0,\n"
    "\tCreateTime NUMERIC,\n"
    "\tResult VARCHAR(64)\n"
    ")";

inline constexpr std::string_view kCreateDiscInfo =
    "CREATE TABLE DiscInfo (\n"
    "\tid INTEGER DEFAULT 0 PRIMARY KEY,\n"
    "\tDiscTitle TEXT,\n"
    "\tDiscSerial TEXT\n"
    ")";

inline constexpr std::array<std::string_view, 3> kCreateTables = {kCreateFileInfo, kCreateJobInfo,
                                                                  kCreateDiscInfo};

inline constexpr std::string_view kInsertFileInfo =
    "INSERT INTO FileInfo(row_num, FilePath, FileName, FileType, FileSize, DiscIndex, "
    "FileDateTime) VALUES (?, ?, ?, ?, ?, ?, ?)";

// The text after the last "." of the name; empty when it has none.
std::string fileTypeOf(std::string_view name);

// "yyyy-mm-dd hh:nn:ss" in local time; seconds are truncated.
std::string localDateTimeText(std::int64_t unixSeconds);

class IndexDatabase : public FileIndex {
public:
    // Opens or creates the file and creates the three tables; tables that exist
    // already are kept. Fails when the file cannot be opened as a database or
    // cannot be written.
    static Result<std::unique_ptr<IndexDatabase>> open(const std::string& path);
    ~IndexDatabase() override;
    IndexDatabase(const IndexDatabase&) = delete;
    IndexDatabase& operator=(const IndexDatabase&) = delete;

    Result<void> begin() override;
    // A row whose row number exists from an earlier run is missing (the row number
    // advances either way); any other failure to store it is an error.
    Result<void> addFile(const IndexedFile& file) override;
    Result<void> commit() override;
    void rollback() override;

private:
    IndexDatabase(sqlite3* db, std::string path) : m_db(db), m_path(std::move(path)) {}
    Result<void> execute(std::string_view statement);
    Result<void> createTables();
    Error failure(std::string_view what, int status) const;

    sqlite3* m_db;
    std::string m_path;
    sqlite3_stmt* m_insert = nullptr;
    std::int64_t m_nextRow = 1;
    std::int64_t m_lastTime = 0;
    std::string m_lastTimeText;
    std::string m_lastFolder;  // raw, as the last row named it
    std::string m_lastFolderText;
};

}  // namespace lodestack::tallyman
