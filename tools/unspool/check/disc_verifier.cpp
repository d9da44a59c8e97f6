/*
 * Reads each file of a copy list in chunks through one reused buffer, hashes it with SHA-256 and
 * asks the references for a verdict. Each failure is printed, reported and counted: as bad for
 * Differs and Unlisted, otherwise as unreadable. Progress is the bytes done so far over the list's
 * total. After the loop, paths the references list but the list lacked are reported Missing with
 * size 0.
 */
#include "tools/unspool/check/disc_verifier.h"

#include <algorithm>

#include "discfs/disc_path.h"
#include "tools/unspool/copy/file_copier.h"

namespace lodestack::unspool {

DiscVerifier::DiscVerifier(discfs::DiscFileSystem& disc, std::string_view deviceId,
                           UnspoolReports& reports, DigestReferences references)
    : m_disc(disc),
      m_deviceId(deviceId),
      m_reports(reports),
      m_references(std::move(references)),
      m_buffer(kCopyChunk) {}

void DiscVerifier::checkAll(const CopyList& list, DiscDrive& drive) {
    m_totalBytes = list.totalBytes;
    std::unordered_set<std::string> seen;
    seen.reserve(list.records.size());
    // The medium stays locked while files are read and is unlocked before missing files are
    // reported, which needs no reading.
    drive.lockMedium(true);
    m_reports.start("Checking");
    for (const COPYINFO& record : list.records) {
        // Problem records are inserted too. The files inside a folder that could not be listed
        // never appear here, so each of them is also reported Missing.
        seen.insert(record.pathOnDisc);
        checkRecord(record);
        // m_doneBytes already includes this record here, so 0 bytes of a current file are added.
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
    // Advanced even when the read failed, so progress still reaches the total; a problem record
    // adds nothing.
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
        // Reads at most one buffer's worth, the buffer being kCopyChunk bytes: for a file of 2.5
        // chunks, the reads are 1, 1 and 0.5 chunks.
        const std::uint64_t wanted = std::min<std::uint64_t>(kCopyChunk, record.size - done);
        const auto got = (*file)->read(done, std::span(m_buffer).first(wanted));
        if (!got) {
            return got.error();
        }
        // A zero-byte read before the recorded size would make the loop spin forever, so it is an
        // error.
        if (*got == 0) {
            return makeError("the file ends early");
        }
        hash.update(std::span<const std::byte>(m_buffer).first(*got));
        done += *got;
        // Progress within a file: the bytes of earlier files plus those read of this one.
        reportProgress(done);
    }
    return hash.finish();
}

std::string_view DiscVerifier::verdict(const std::string& pathOnDisc,
                                       const checksums::Sha256Digest& digest) const {
    switch (m_references.proofOf(pathOnDisc, digest)) {
        case Proof::Proven:
            break;
        case Proof::Differs:
            return check_word::kDiffers;
        case Proof::Unlisted:
            return check_word::kUnlisted;
    }
    return {};
}

void DiscVerifier::reportMissing(const std::unordered_set<std::string>& seen) {
    const auto present = [&seen](const std::string& path) { return seen.contains(path); };
    for (const std::string& path : m_references.missingFrom(present)) {
        fail(0, path, check_word::kMissing);
    }
}

void DiscVerifier::fail(std::uint64_t size, const std::string& pathOnDisc, std::string_view word) {
    // Missing and Unreadable both count as unreadable, not bad.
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
