#pragma once
// Counting the files and bytes below the archive sources. The same entries are
// skipped as the planner skips (symbolic links, sockets, FIFOs, device nodes), so
// the two counts agree and the job's file count check passes.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lodestack::corvath {

struct UnreadableFolder {
    std::string path;
    std::string reason;
};

struct CountTotals {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    bool fileTooLarge = false;  // a file larger than one disc while splitting is off
    // The first folder that could not be listed: it counts nothing, and the planner
    // refuses it.
    std::optional<UnreadableFolder> unreadable;

    CountTotals& operator+=(const CountTotals& other);
};

struct CountLimits {
    // Files above this many bytes are flagged; nullopt when splitting is on.
    std::optional<std::uint64_t> largestWholeFile;
};

class SourceCounter {
public:
    SourceCounter(CountLimits limits, const std::atomic<bool>& cancelled);

    // Adds the files below (or of) the path to totals. False when the path cannot
    // be found or is a skipped kind of entry: it counts nothing.
    bool count(const std::string& path, CountTotals& totals) const;

    // Files counted so far by every call, for a progress display on another thread.
    std::uint64_t filesSeen() const { return m_filesSeen.load(std::memory_order_relaxed); }

private:
    void addFile(std::uint64_t size, CountTotals& totals) const;
    void publishProgress(std::uint64_t files) const;
    void walkFolder(const std::string& folder, CountTotals& totals) const;

    CountLimits m_limits;
    const std::atomic<bool>& m_cancelled;
    mutable std::atomic<std::uint64_t> m_filesSeen{0};
};

struct SelectionCount {
    std::vector<std::string> found;    // the paths that exist, in the order given
    std::vector<CountTotals> perPath;  // what each found path holds
    CountTotals totals;
    bool cancelled = false;
};

// Counts each path in turn; stops between entries once cancelled is set.
SelectionCount countSelection(const std::vector<std::string>& paths, const SourceCounter& counter,
                              const std::atomic<bool>& cancelled);

}  // namespace lodestack::corvath
