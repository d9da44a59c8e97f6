#pragma once
// Index databases for tests: the tables as tallyman creates them, the job row and
// disc rows as the archive driver adds them, all values bound.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lodestack::catalogue::testing {

struct JobRow {
    std::string jobId = "20240131235959-Tax papers 2024";
    std::string jobName = "Tax papers 2024";
    std::string comments = "first|second";
    std::string discType = "DVD";
    std::int64_t copies = 1;
    std::int64_t discs = 2;
    std::int64_t dataQty = 3;
    std::int64_t dataSize = 1500;
    std::string createTime = "2024-01-31 23:59:59";
    std::optional<std::string> result = std::string("S");
};

struct FileRow {
    std::string folder;
    std::string name;
    std::uint64_t size = 0;
    int discIndex = 1;
    std::string date = "2024-01-31 12:00:00";
};

// The three tables; the JobInfo row unless job is empty.
void writeJobDatabase(const std::filesystem::path& file, const std::optional<JobRow>& job,
                      const std::vector<FileRow>& files = {},
                      const std::vector<std::pair<std::string, std::string>>& discs = {});
// A JobInfo of ten columns (no Result), as older databases have.
void writeTenColumnJobDatabase(const std::filesystem::path& file, const JobRow& job);
// Runs statements on a database file (created when missing).
void execute(const std::filesystem::path& file, const std::string& sql);

}  // namespace lodestack::catalogue::testing
