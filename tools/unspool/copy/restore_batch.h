#pragma once
// Restored files made durable together. Each file is complete under its hidden
// name when it joins the batch; settling a batch syncs their file systems once,
// names them all, then syncs their folders once, instead of two syncs per file.
// A batch settles on a second thread while the next one is copied, so the copy
// never waits for the disc. The reports that follow a file wait until its batch
// has settled, so the caller hears of a restored file only once a power cut can
// no longer take it, and hears everything in the order it happened.

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/unspool/copy/new_file.h"

namespace lodestack::unspool {

struct BatchLimits {
    std::size_t files = 2000;
    // Each waiting file holds its folder open: a disc of one file per folder must not
    // use up the descriptors (two batches may hold folders at once).
    std::size_t folders = 256;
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
    // Sends the reports of a batch that has settled, and starts settling the
    // waiting files once enough of them wait. Never waits for the disc unless two
    // batches are full at once.
    void advance();
    // Settles every waiting file and sends every report.
    void flush();

private:
    struct Waiting {
        SealedFile file;
        std::string name;
        bool replace = false;
    };
    // A waiting file (its index among the outcomes) or a report, in the order they came.
    struct Step {
        std::size_t file = kNoFile;
        Report report;
    };
    static constexpr std::size_t kNoFile = ~std::size_t{0};
    using Claims = std::set<std::pair<FolderId, std::string>>;

    struct Open {
        std::vector<Waiting> files;
        std::vector<Outcome> outcomes;
        std::vector<Step> steps;
        Claims claimed;
        std::uint64_t bytes = 0;
        std::size_t folders = 0;  // folder handles held, counted as the files change folder
        const FolderHandle* lastFolder = nullptr;
        std::chrono::steady_clock::time_point firstAdded;
    };
    struct Settling {
        std::vector<Outcome> outcomes;
        std::vector<Step> steps;
        Claims claimed;  // held until the reports are out, so no later file takes a name first
        std::future<std::vector<bool>> placed;
    };

    // Enough waits that the open batch should settle.
    bool due() const;
    void settleOpenBatch();
    // Waits for the settling batch, then sends its reports and those queued behind it.
    void deliverSettled();
    // Which files took their names, on the disc.
    static std::vector<bool> settleFiles(std::vector<Waiting>& files);

    BatchLimits m_limits;
    Open m_open;
    std::optional<Settling> m_settling;
    bool m_delivering = false;  // reports sent from an outcome go out at once
};

}  // namespace lodestack::unspool
