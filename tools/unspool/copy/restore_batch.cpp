/*
 * Collects sealed files and makes them durable and named in groups, one group settling in the
 * background while the next fills. Each file's outcome callback and each report queued meanwhile
 * are kept as steps in arrival order, and deliverSettled runs them in that order once the group's
 * placement finishes, so reports never overtake the files before them. A group closes when a limit
 * on files, bytes, folders or age is reached, or on flush, and a new group waits for the previous
 * one to be delivered first.
 */
#include "tools/unspool/copy/restore_batch.h"

#include <unistd.h>

#include <algorithm>
#include <map>

namespace lodestack::unspool {

void RestoreBatch::add(SealedFile file, std::string name, bool replace, std::uint64_t bytes,
                       Outcome outcome) {
    // The age limit runs from the first file of the open batch.
    if (m_open.files.empty()) {
        m_open.firstAdded = std::chrono::steady_clock::now();
    }
    // Folders are counted by handle address at each change: files in A, B, then A again count
    // three.
    if (&file.folder() != m_open.lastFolder) {
        m_open.lastFolder = &file.folder();
        ++m_open.folders;
    }
    m_open.claimed.emplace(file.folder().id(), name);
    m_open.steps.push_back({m_open.outcomes.size(), {}});
    m_open.outcomes.push_back(std::move(outcome));
    m_open.files.push_back({std::move(file), std::move(name), replace});
    m_open.bytes += bytes;
}

void RestoreBatch::report(Report report) {
    // Runs at once during delivery or when nothing is pending; otherwise it waits behind the files
    // queued before it.
    if (m_delivering || (m_open.files.empty() && !m_settling)) {
        return report();
    }
    m_open.steps.push_back({kNoFile, std::move(report)});
}

bool RestoreBatch::claims(const FolderHandle& folder, const std::string& name) const {
    const std::pair<FolderId, std::string> key(folder.id(), name);
    return m_open.claimed.contains(key) || (m_settling && m_settling->claimed.contains(key));
}

bool RestoreBatch::due() const {
    return !m_open.files.empty() &&
           (m_open.files.size() >= m_limits.files || m_open.bytes >= m_limits.bytes ||
            m_open.folders >= m_limits.folders ||
            std::chrono::steady_clock::now() - m_open.firstAdded >= m_limits.age);
}

void RestoreBatch::advance() {
    // Polls without waiting; a deferred task never reports ready, so it runs only when the next
    // group waits on it.
    if (m_settling &&
        m_settling->placed.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        deliverSettled();
    }
    if (due()) {
        settleOpenBatch();
    }
}

void RestoreBatch::flush() {
    settleOpenBatch();
    deliverSettled();
}

void RestoreBatch::settleOpenBatch() {
    // One batch settles at a time: the names of the next must not come first.
    deliverSettled();
    if (m_open.files.empty()) {
        return;
    }
    Settling settling{
        std::move(m_open.outcomes), std::move(m_open.steps), std::move(m_open.claimed), {}};
    // Where no thread can be started, the batch settles when its reports are due.
    settling.placed = std::async(std::launch::async | std::launch::deferred,
                                 [files = std::move(m_open.files)]() mutable {
                                     std::vector<bool> placed = settleFiles(files);
                                     files.clear();  // hidden files that took no name go
                                     return placed;
                                 });
    m_open = {};
    m_settling = std::move(settling);
}

void RestoreBatch::deliverSettled() {
    if (!m_settling) {
        return;
    }
    Settling settled = std::move(*m_settling);
    // Reset before waiting, so the settled group's names stop counting as claimed.
    m_settling.reset();
    const std::vector<bool> placed = settled.placed.get();
    m_delivering = true;
    for (const Step& step : settled.steps) {
        if (step.file == kNoFile) {
            step.report();
        } else {
            settled.outcomes[step.file](placed[step.file]);
        }
    }
    // Reports that came while the batch settled and before the next file follow it.
    const auto firstFile = std::find_if(m_open.steps.begin(), m_open.steps.end(),
                                        [](const Step& step) { return step.file != kNoFile; });
    std::for_each(m_open.steps.begin(), firstFile, [](const Step& step) { step.report(); });
    m_open.steps.erase(m_open.steps.begin(), firstFile);
    m_delivering = false;
}

std::vector<bool> RestoreBatch::settleFiles(std::vector<Waiting>& files) {
    // One sync per file system puts the data and size of every waiting file on the
    // disc before any of them takes its name.
    std::map<dev_t, bool> synced;
    for (const Waiting& waiting : files) {
        const FolderHandle& folder = waiting.file.folder();
        if (!synced.contains(folder.id().first)) {
            synced[folder.id().first] = ::syncfs(folder.fd()) == 0;
        }
    }
    std::vector<bool> placed(files.size(), false);
    std::map<FolderId, int> folders;
    for (std::size_t index = 0; index < files.size(); ++index) {
        Waiting& waiting = files[index];
        const FolderHandle& folder = waiting.file.folder();
        // Files on a file system whose sync failed are never named; their hidden files go when the
        // group's files are cleared.
        if (synced[folder.id().first] && waiting.file.place(waiting.name, waiting.replace)) {
            placed[index] = true;
            folders.emplace(folder.id(), folder.fd());
        }
    }
    // Then the names, one sync per folder.
    for (const auto& [id, fd] : folders) {
        // A folder whose fsync fails marks every file named in it as not placed.
        if (::fsync(fd) == 0) {
            continue;
        }
        for (std::size_t index = 0; index < files.size(); ++index) {
            if (files[index].file.folder().id() == id) {
                placed[index] = false;
            }
        }
    }
    return placed;
}

}  // namespace lodestack::unspool
