#include "tools/unspool/copy/restore_batch.h"

#include <unistd.h>

#include <map>

namespace lodestack::unspool {

void RestoreBatch::add(SealedFile file, std::string name, bool replace, std::uint64_t bytes,
                       Outcome outcome) {
    if (m_files.empty()) {
        m_firstAdded = std::chrono::steady_clock::now();
    }
    m_claimed.emplace(file.folder().id(), name);
    m_steps.push_back({m_files.size(), {}});
    m_files.push_back({std::move(file), std::move(name), replace, std::move(outcome)});
    m_bytes += bytes;
}

void RestoreBatch::report(Report report) {
    if (m_files.empty()) {
        return report();
    }
    m_steps.push_back({kNoFile, std::move(report)});
}

bool RestoreBatch::claims(const FolderHandle& folder, const std::string& name) const {
    return m_claimed.contains({folder.id(), name});
}

bool RestoreBatch::due() const {
    return !m_files.empty() && (m_files.size() >= m_limits.files || m_bytes >= m_limits.bytes ||
                                std::chrono::steady_clock::now() - m_firstAdded >= m_limits.age);
}

std::vector<bool> RestoreBatch::settleFiles() {
    // One sync per file system puts the data and size of every waiting file on the
    // disc before any of them takes its name.
    std::map<dev_t, bool> synced;
    for (const Waiting& waiting : m_files) {
        const FolderHandle& folder = waiting.file.folder();
        if (!synced.contains(folder.id().first)) {
            synced[folder.id().first] = ::syncfs(folder.fd()) == 0;
        }
    }
    std::vector<bool> placed(m_files.size(), false);
    std::map<FolderId, int> folders;
    for (std::size_t index = 0; index < m_files.size(); ++index) {
        Waiting& waiting = m_files[index];
        const FolderHandle& folder = waiting.file.folder();
        if (synced[folder.id().first] && waiting.file.place(waiting.name, waiting.replace)) {
            placed[index] = true;
            folders.emplace(folder.id(), folder.fd());
        }
    }
    // Then the names, one sync per folder.
    for (const auto& [id, fd] : folders) {
        if (::fsync(fd) == 0) {
            continue;
        }
        for (std::size_t index = 0; index < m_files.size(); ++index) {
            if (m_files[index].file.folder().id() == id) {
                placed[index] = false;
            }
        }
    }
    return placed;
}

void RestoreBatch::flush() {
    if (m_files.empty()) {
        return;
    }
    const std::vector<bool> placed = settleFiles();
    std::vector<Outcome> outcomes;
    outcomes.reserve(m_files.size());
    for (Waiting& waiting : m_files) {
        outcomes.push_back(std::move(waiting.outcome));
    }
    // Emptied before anything runs: a report sent from an outcome goes out at once.
    const std::vector<Step> steps = std::move(m_steps);
    m_steps.clear();
    m_files.clear();
    m_claimed.clear();
    m_bytes = 0;
    for (const Step& step : steps) {
        if (step.file == kNoFile) {
            step.report();
        } else {
            outcomes[step.file](placed[step.file]);
        }
    }
}

}  // namespace lodestack::unspool
