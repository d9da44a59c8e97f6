#pragma once
// The catalogue's job list: the valid job databases of the database folder (or one
// file), each job ID once, filtered by a wildcard mask on name or comments and
// sorted newest first. Log lines go to the main program's log.

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/catalogue/model/job_database.h"
#include "app/catalogue/model/wildcard.h"

namespace lodestack::catalogue {

class JobList {
public:
    const std::vector<TJobInfo>& jobs() const { return m_jobs; }
    const TJobInfo* find(const std::string& jobId) const;

    void clear();
    // Adds the matching jobs of a folder (every file in it) or of one file; a job
    // whose ID is listed already is skipped. Then sorts the whole list when the
    // enumeration found anything. Returns how many rows were added.
    std::size_t list(const std::filesystem::path& folderOrFile, const WildcardMask& mask);
    bool remove(const std::string& jobId);

private:
    void sortNewestFirst();

    std::vector<TJobInfo> m_jobs;
    std::unordered_set<std::string> m_ids;
};

// Seconds since an arbitrary epoch for "yyyy-mm-dd hh:nn:ss" (also "/" or "." between
// the date's parts, and without seconds); nothing when the text is no date and time.
std::optional<long long> createTimeKey(std::string_view createTime);

// The screen refreshes the list at its next showing after this (the archive result
// window calls it, since a finished job has added a database).
void markJobListOutOfDate();
// True once after each mark.
bool takeJobListOutOfDate();

}  // namespace lodestack::catalogue
