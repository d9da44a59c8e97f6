#include "app/archive/screen/source_counter.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/fs/source_entries.h"

namespace lodestack::corvath {

namespace {

// Called right after the folder failed to open, while errno still tells why.
UnreadableFolder unreadableFolder(const std::string& folder) {
    const int error = errno;
    if (error == ENAMETOOLONG && folder.size() >= PATH_MAX) {
        return {folder, "the path is " + std::to_string(folder.size()) +
                            " bytes long, over the limit of " + std::to_string(PATH_MAX - 1) +
                            " bytes"};
    }
    return {folder, std::strerror(error)};
}

}  // namespace

CountTotals& CountTotals::operator+=(const CountTotals& other) {
    files += other.files;
    bytes += other.bytes;
    fileTooLarge = fileTooLarge || other.fileTooLarge;
    if (!unreadable) {
        unreadable = other.unreadable;
    }
    return *this;
}

SourceCounter::SourceCounter(CountLimits limits, const std::atomic<bool>& cancelled)
    : m_limits(limits), m_cancelled(cancelled) {}

bool SourceCounter::count(const std::string& path, CountTotals& totals) const {
    const auto entry = fs::sourceEntryAt(path);
    if (!entry) {
        return false;
    }
    if (entry->isFolder) {
        walkFolder(path, totals);
    } else {
        addFile(entry->size, totals);
        publishProgress(1);
    }
    return true;
}

void SourceCounter::addFile(std::uint64_t size, CountTotals& totals) const {
    ++totals.files;
    totals.bytes += size;
    if (m_limits.largestWholeFile && size > *m_limits.largestWholeFile) {
        totals.fileTooLarge = true;
    }
}

void SourceCounter::publishProgress(std::uint64_t files) const {
    m_filesSeen.fetch_add(files, std::memory_order_relaxed);
}

// Iterative, one open folder at a time: deep trees neither grow the stack nor use
// up descriptors. A folder that cannot be read counts nothing, as in the planner.
// Progress is published after each folder and every few thousand files rather than
// per file, so the shared counter is not touched on every entry.
void SourceCounter::walkFolder(const std::string& top, CountTotals& totals) const {
    constexpr std::uint64_t kProgressBatch = 4096;
    std::vector<std::string> pending{top};
    while (!pending.empty() && !m_cancelled.load(std::memory_order_relaxed)) {
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        std::uint64_t unpublished = 0;
        const bool listed =
            fs::visitSourceFolder(folder, [&](std::string_view name, const fs::SourceEntry& entry) {
                if (m_cancelled.load(std::memory_order_relaxed)) {
                    return false;
                }
                if (entry.isFolder) {
                    pending.push_back(fs::childPath(folder, name));
                } else {
                    addFile(entry.size, totals);
                    if (++unpublished == kProgressBatch) {
                        publishProgress(unpublished);
                        unpublished = 0;
                    }
                }
                return true;
            });
        if (!listed && !totals.unreadable) {
            totals.unreadable = unreadableFolder(folder);
        }
        publishProgress(unpublished);
    }
}

SelectionCount countSelection(const std::vector<std::string>& paths, const SourceCounter& counter,
                              const std::atomic<bool>& cancelled) {
    SelectionCount result;
    for (const auto& path : paths) {
        if (cancelled.load()) {
            break;
        }
        CountTotals own;
        if (counter.count(path, own)) {
            result.found.push_back(path);
            result.perPath.push_back(own);
            result.totals += own;
        }
    }
    result.cancelled = cancelled.load();
    return result;
}

}  // namespace lodestack::corvath
