#pragma once
// A job's index database as the catalogue reads it: the job row, the disc rows,
// and the rules by which a file counts as a job database (for the list) or as an
// importable one.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace lodestack::catalogue {

// One listed job; the fields keep the JobInfo texts as they are stored.
struct TJobInfo {
    std::int32_t discs = 0;
    std::int32_t dataQty = 0;
    std::int32_t dataSize = 0;
    std::filesystem::path databasePath;
    std::string jobId;
    std::string jobName;
    std::string result;  // empty when the table has only ten columns
    std::string discType;
    std::string copies;
    std::string createTime;
    std::string comments;
};

// The first ten JobInfo columns, in this order, make a job database.
inline constexpr std::string_view kJobInfoColumns[] = {
    "JobID",  "JobName", "Comments", "DeviceName", "DiscType",
    "Copies", "Discs",   "DataQty",  "DataSize",   "CreateTime"};

// The job of a valid job database: a table list that holds JobInfo and a JobInfo
// of exactly one row with the ten named columns first. Nothing otherwise.
std::optional<TJobInfo> readJobDatabase(const std::filesystem::path& file);

// The job ID of a file that may be imported: FileInfo and JobInfo tables, the ten
// named JobInfo columns, and at least one row (the first row's JobID is taken).
Result<std::string> importableJobId(const std::filesystem::path& file);

// A job ID names the "<job ID>.db" file of an import or export; one that would
// leave the chosen folder or name no file is refused.
bool isSafeFileStem(std::string_view jobId);

struct DiscRow {
    std::string title;
    std::string serial;  // empty when stored as "(null)"
};

// Every DiscInfo row; empty when the database or the table cannot be read.
std::vector<DiscRow> readDiscList(const std::filesystem::path& file);

}  // namespace lodestack::catalogue
