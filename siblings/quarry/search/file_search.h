#pragma once
// Finding archived files in job databases: by name wildcard (without regard to
// case), size range and date range. Each hit names the disc to fetch from the
// shelf by its title "<job ID>-<disc number>".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/model/job_database.h"
#include "platform/result.h"

namespace lodestack::quarry {

struct SearchQuery {
    std::string nameMask = "*";
    std::optional<std::uint64_t> minSize;  // bytes, inclusive
    std::optional<std::uint64_t> maxSize;
    std::optional<std::string> fromDate;  // "yyyy-mm-dd", inclusive
    std::optional<std::string> toDate;
};

struct SearchHit {
    std::string jobName;
    std::string jobId;
    std::filesystem::path database;
    std::string discTitle;
    std::int64_t discIndex = 0;
    std::string folder;
    std::string name;
    std::uint64_t size = 0;
    std::string date;
};

// "yyyy-mm-dd" with a real month and day.
bool isDate(std::string_view text);

// The files of one job that match; fails when its FileInfo cannot be read.
Result<std::vector<SearchHit>> searchJob(const catalogue::TJobInfo& job, const SearchQuery& query);

struct FolderSearch {
    std::vector<SearchHit> hits;  // newest job first, each job's files in row order
    std::size_t jobsSearched = 0;
    std::vector<std::string> errors;  // jobs whose files could not be read
};

// Every job database of a folder (the catalogue's rules), or one database file.
FolderSearch searchFolder(const std::filesystem::path& folderOrFile, const SearchQuery& query);

}  // namespace lodestack::quarry
