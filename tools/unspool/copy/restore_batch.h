#pragma once
// Restored files made durable together. Each file is complete under its hidden
// name when it joins the batch; a flush syncs their file systems once, names them
// all, then syncs their folders once, instead of two syncs per file. The reports
// that follow a file wait in the batch until it is settled, so the caller hears of
// a restored file only once a power cut can no longer take it, and hears
// everything in the order it happened.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/unspool/copy/new_file.h"

namespace lodestack::unspool {

struct BatchLimits {
    std::size_t files = 2000;
    std::uint64_t bytes = 256ull * 1024 * 1024;
    // The caller's progress display waits no longer than this for a file's reports.
    std::chrono::milliseconds age{1000};
};

class RestoreBatch {
public:
    // Told whether the file took its name, in its turn among the reports.
    using Outcome = std::function<void(bool placed)>;
    using Report = std::function<void()>;

    explicit RestoreBatch(BatchLimits limits = {}) : m_limits(limits) {}
    RestoreBatch(const RestoreBatch&) = delete;
    RestoreBatch& operator=(const RestoreBatch&) = delete;

    void add(SealedFile file, std::string name, bool replace, std::uint64_t bytes, Outcome outcome);
    // At once when no file waits, else after the files added before it.
    void report(Report report);
    // A file waiting for that name in that folder: the name counts as taken.
    bool claims(const FolderHandle& folder, const std::string& name) const;
    // Enough waits that a flush is due.
    bool due() const;
    void flush();

private:
    struct Waiting {
        SealedFile file;
        std::string name;
        bool replace = false;
        Outcome outcome;
    };
    // A waiting file (its index in m_files) or a report, in the order they came.
    struct Step {
        std::size_t file = kNoFile;
        Report report;
    };
    static constexpr std::size_t kNoFile = ~std::size_t{0};

    // Which waiting files took their names, on the disc.
    std::vector<bool> settleFiles();

    BatchLimits m_limits;
    std::vector<Waiting> m_files;
    std::vector<Step> m_steps;
    std::set<std::pair<FolderId, std::string>> m_claimed;
    std::uint64_t m_bytes = 0;
    std::chrono::steady_clock::time_point m_firstAdded;
};

}  // namespace lodestack::unspool
