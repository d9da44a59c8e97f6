#pragma once
// The rows the archive job writes into its index database: the job row into the
// planning copy, a disc row per good disc, the disc's file hashes and the result into
// the kept copy. Every value is bound; the database must exist (the planner creates
// it), so a missing file is an error, never a new empty database.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/checksums/checksums.h"
#include "platform/result.h"

namespace lodestack::corvath {

struct JobInfoRow {
    std::string jobId;
    std::string jobName;
    std::string comments;
    std::string deviceName;
    std::string discType;
    std::int64_t copies = 0;
    std::int64_t discs = 0;
    std::int64_t dataQty = 0;
    std::int64_t dataSizeMb = 0;
    std::string createTime;
};

Result<void> insertJobInfo(const std::filesystem::path& database, const JobInfoRow& row);
Result<void> insertDiscInfo(const std::filesystem::path& database, const std::string& discTitle,
                            const std::string& discSerial);
// One FileHash row per file of the disc, all or none: the table is created with the
// first rows, so a job without checksums keeps exactly the planner's tables.
Result<void> insertFileHashes(const std::filesystem::path& database, std::int64_t discIndex,
                              const std::vector<checksums::SumsEntry>& files);
// result: "S" or "F".
Result<void> updateJobResult(const std::filesystem::path& database, const std::string& result,
                             const std::string& jobId);

}  // namespace lodestack::corvath
