/*
 * Holds the listed jobs and their IDs. list, remove and clear keep the vector and the ID set in
 * step. list enumerates the candidate paths in sorted order and keeps only regular files. It reads
 * each one with readJobDatabase and skips IDs already listed or jobs the mask rejects. It then
 * stable-sorts by createTimeKey. A process-wide atomic flag lets another window mark the list
 * stale; takeJobListOutOfDate reads and clears it in one exchange.
 */
#include "app/catalogue/model/job_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <charconv>

#include "app/core/log/log_writer.h"

namespace lodestack::catalogue {
namespace {

std::atomic<bool> g_outOfDate{false};

// The Parts skip folders and system files; on Linux that is everything that is not
// a regular file, symbolic links included.
bool isPlainFile(const std::filesystem::path& path) {
    struct stat info {};
    // lstat does not follow links, so a symbolic link reports its own type and is skipped.
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<std::filesystem::path> candidates(const std::filesystem::path& folderOrFile) {
    std::error_code error;
    // An existing non-folder path is listed alone; a missing path falls through, the iterator
    // fails and the list is empty.
    if (!std::filesystem::is_directory(folderOrFile, error) &&
        std::filesystem::exists(folderOrFile, error)) {
        return {folderOrFile};
    }
    std::vector<std::filesystem::path> files;
    // Iteration stops at the first error and keeps the paths read so far.
    for (std::filesystem::directory_iterator it(folderOrFile, error), end; !error && it != end;
         it.increment(error)) {
        files.push_back(it->path());
    }
    // A fixed order, so that of two files with one job ID always the same is listed.
    std::sort(files.begin(), files.end());
    return files;
}

bool matchesMask(const TJobInfo& job, const WildcardMask& mask) {
    return mask.matches(job.jobName) || mask.matches(job.comments);
}

}  // namespace

const TJobInfo* JobList::find(const std::string& jobId) const {
    const auto it = std::find_if(m_jobs.begin(), m_jobs.end(),
                                 [&](const TJobInfo& job) { return job.jobId == jobId; });
    return it == m_jobs.end() ? nullptr : &*it;
}

void JobList::clear() {
    m_jobs.clear();
    m_ids.clear();
}

std::size_t JobList::list(const std::filesystem::path& folderOrFile, const WildcardMask& mask) {
    corvath::WriteLog("Database lists refreshing...");
    const auto files = candidates(folderOrFile);
    std::size_t added = 0;
    for (const auto& file : files) {
        if (!isPlainFile(file)) {
            continue;
        }
        auto job = readJobDatabase(file);
        // The first file in sorted order wins an ID, e.g. "a.db" over "b.db" for one ID; an ID
        // from an earlier call is skipped too.
        if (!job || m_ids.contains(job->jobId) || !matchesMask(*job, mask)) {
            continue;
        }
        m_ids.insert(job->jobId);
        m_jobs.push_back(std::move(*job));
        ++added;
    }
    // Sorting runs whenever paths were enumerated, even when none was added.
    if (!files.empty()) {
        sortNewestFirst();
    }
    return added;
}

bool JobList::remove(const std::string& jobId) {
    const auto it = std::find_if(m_jobs.begin(), m_jobs.end(),
                                 [&](const TJobInfo& job) { return job.jobId == jobId; });
    if (it == m_jobs.end()) {
        return false;
    }
    m_jobs.erase(it);
    m_ids.erase(jobId);
    return true;
}

void JobList::sortNewestFirst() {
    // Rows whose time cannot be read go last.
    auto key = [](const TJobInfo& job) { return createTimeKey(job.createTime).value_or(-1); };
    std::stable_sort(m_jobs.begin(), m_jobs.end(),
                     [&](const TJobInfo& a, const TJobInfo& b) { return key(a) > key(b); });
}

std::optional<long long> createTimeKey(std::string_view createTime) {
    long long parts[6] = {0, 0, 0, 0, 0, 0};
    const char* at = createTime.data();
    const char* end = at + createTime.size();
    int count = 0;
    while (count < 6 && at < end) {
        // Each field is a decimal number followed by at most one separator; a field that does not
        // parse ends the scan.
        const auto [next, error] = std::from_chars(at, end, parts[count]);
        if (error != std::errc()) {
            break;
        }
        ++count;
        at = next;
        if (at < end && (*at == '-' || *at == '/' || *at == '.' || *at == ' ' || *at == ':')) {
            ++at;
        } else {
            break;
        }
    }
    // At least year, month, day, hour and minute are needed; missing seconds stay 0. Only month
    // and day are range-checked.
    if (count < 5 || parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31) {
        return std::nullopt;
    }
    // Only the order matters: a calendar-free key with room for every field.
    return ((((parts[0] * 13 + parts[1]) * 32 + parts[2]) * 24 + parts[3]) * 60 + parts[4]) * 60 +
           parts[5];
}

void markJobListOutOfDate() {
    g_outOfDate = true;
}

bool takeJobListOutOfDate() {
    return g_outOfDate.exchange(false);
}

}  // namespace lodestack::catalogue
