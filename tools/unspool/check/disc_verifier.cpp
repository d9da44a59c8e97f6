#include "tools/unspool/check/disc_verifier.h"

#include <algorithm>

#include "discfs/disc_path.h"
#include "tools/unspool/copy/file_copier.h"

namespace lodestack::unspool {

DiscVerifier::DiscVerifier(discfs::DiscFileSystem& disc, std::string_view deviceId,
                           UnspoolReports& reports, std::vector<const DigestsByPath*> references)
    : m_disc(disc),
      m_deviceId(deviceId),
      m_reports(reports),
      m_references(std::move(references)),
      m_buffer(kCopyChunk) {}

void DiscVerifier::checkAll(const CopyList& list, DiscDrive& drive) {
    m_totalBytes = list.totalBytes;
    std::unordered_set<std::string> seen;
    seen.reserve(list.records.size());
    drive.lockMedium(true);
    m_reports.start("Checking");
    for (const COPYINFO& record : list.records) {
        seen.insert(record.pathOnDisc);
        checkRecord(record);
        reportProgress(0);
    }
    m_reports.console().print("\n");
    drive.lockMedium(false);
    reportMissing(seen);
}

void DiscVerifier::reportUnreadable(const std::string& pathOnDisc, std::uint64_t size) {
    fail(size, pathOnDisc, check_word::kUnreadable);
}

void DiscVerifier::checkRecord(const COPYINFO& record) {
    if (record.problem) {
        fail(record.size, record.pathOnDisc, check_word::kUnreadable);
        return;
    }
    const auto digest = hashOf(record);
    m_doneBytes += record.size;
    if (!digest) {
        fail(record.size, record.pathOnDisc, check_word::kUnreadable);
        return;
    }
    if (const std::string_view word = verdict(record.pathOnDisc, *digest); !word.empty()) {
        fail(record.size, record.pathOnDisc, word);
        return;
    }
    m_counters.good.add(record.size);
}

Result<checksums::Sha256Digest> DiscVerifier::hashOf(const COPYINFO& record) {
    auto file = m_disc.openFile(record.pathOnDisc);
    if (!file) {
        return file.error();
    }
    checksums::Sha256 hash;
    std::uint64_t done = 0;
    while (done < record.size) {
        const std::uint64_t wanted = std::min<std::uint64_t>(kCopyChunk, record.size - done);
        const auto got = (*file)->read(done, std::span(m_buffer).first(wanted));
        if (!got) {
            return got.error();
        }
        if (*got == 0) {
            return makeError("the file ends early");
        }
        hash.update(std::span<const std::byte>(m_buffer).first(*got));
        done += *got;
        reportProgress(done);
    }
    return hash.finish();
}

std::string_view DiscVerifier::verdict(const std::string& pathOnDisc,
                                       const checksums::Sha256Digest& digest) const {
    bool listed = false;
    for (const DigestsByPath* reference : m_references) {
        const auto found = reference->find(pathOnDisc);
        if (found == reference->end()) {
            continue;
        }
        if (found->second != digest) {
            return check_word::kDiffers;
        }
        listed = true;
    }
    return listed ? std::string_view() : check_word::kUnlisted;
}

// Sorted, so that a disc that lost files names them in the same order every time.
void DiscVerifier::reportMissing(const std::unordered_set<std::string>& seen) {
    std::vector<std::string> missing;
    for (const DigestsByPath* reference : m_references) {
        for (const auto& [path, digest] : *reference) {
            if (!seen.contains(path)) {
                missing.push_back(path);
            }
        }
    }
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    for (const std::string& path : missing) {
        fail(0, path, check_word::kMissing);
    }
}

void DiscVerifier::fail(std::uint64_t size, const std::string& pathOnDisc, std::string_view word) {
    const bool bad = word == check_word::kDiffers || word == check_word::kUnlisted;
    (bad ? m_counters.bad : m_counters.unreadable).add(size);
    const std::string discPath = discfs::formatDiscPath(m_deviceId, pathOnDisc);
    m_reports.console().print(std::string(word) + ": " + discPath + "\r\n");
    m_reports.copyError(size, discPath, std::string(word));
}

void DiscVerifier::reportProgress(std::uint64_t bytesOfCurrentFile) {
    m_reports.progress(percentOf(m_doneBytes + bytesOfCurrentFile, m_totalBytes));
}

}  // namespace lodestack::unspool
