/*
 * Copies each record of a list from the disc into its folder. copyAll walks the records in order.
 * copyRecord picks a target: a segment's slot in the temporary folder, or the destination under
 * the conflict policy. copyTo streams the bytes into a hidden new file while hashing them, checks
 * them against the proof, and hands the sealed file to the batch, whose callback settle later
 * counts it. Failures and folder reports also pass through the batch, so they reach the reports in
 * record order, while m_doneBytes, which drives the percent, grows as each record is dealt with.
 */
#include "tools/unspool/copy/file_copier.h"

#include "tools/common/conflict_names.h"
#include "tools/unspool/copy/new_file.h"

namespace lodestack::unspool {

// Truncated whole percent: 3 of 7 bytes gives 300 / 7 = 42. The product is taken in 128 bits so
// done * 100 cannot overflow near the 64-bit limit.
int percentOf(std::uint64_t done, std::uint64_t total) {
    if (total == 0) {
        return 100;
    }
    return static_cast<int>(static_cast<unsigned __int128>(done) * 100 / total);
}

CopyCounters FileCopier::copyAll(const CopyList& list, DiscDrive& drive) {
    m_counters = {};
    m_totalBytes = list.totalBytes;
    m_doneBytes = 0;
    m_queuedPercent = 0;
    drive.lockMedium(true);
    m_reports.start();
    for (const COPYINFO& record : list.records) {
        copyRecord(record);
        // After each record the percent moves to the records dealt with, and the batch gets a
        // chance to advance between files.
        reportProgress(0);
    }
    // Settles the last batch and runs every queued outcome and report, so the counters returned
    // include every file; the callbacks hold references to the list's records, which live until
    // here.
    m_batch.flush();
    m_reports.console().print("\n");
    drive.lockMedium(false);
    return m_counters;
}

void FileCopier::copyRecord(const COPYINFO& record) {
    if (record.problem) {
        fail(record, record.problem->destination, record.problem->reason);
        return;
    }
    const bool collectSegment = record.isSegment() && m_settings.combine;
    const auto target = collectSegment ? segmentTarget(record) : fileTarget(record);
    // An empty target means the record was already abandoned or failed.
    if (target) {
        copyTo(record, *target);
    }
}

std::optional<FileCopier::Target> FileCopier::segmentTarget(const COPYINFO& record) {
    // Under Abandoned a segment is skipped when the joined file's name is already an entry in its
    // destination folder.
    if (m_settings.policy == ConflictPolicy::Abandoned &&
        entryExists(record.folder.pathOf(record.segment->fileName))) {
        abandon(record);
        return std::nullopt;
    }
    const auto stem = m_claims.stemOf(record);
    if (!stem) {
        fail(record, m_settings.temporaryFolder + "/" + record.name,
             "the segment cannot be claimed in the temporary folder");
        return std::nullopt;
    }
    return Target{RestoreFolder{m_settings.temporaryFolder, {}, false},
                  *stem + record.segment->suffix, true, *stem};
}

std::optional<FileCopier::Target> FileCopier::fileTarget(const COPYINFO& record) {
    const std::string destination = record.folder.pathOf(record.name);
    // A folder opened for the file before is known to lie on an existing place.
    if (!isOpenFolder(record.folder) && !placeExists(record.folder.text())) {
        m_batch.report([this, destination] { m_reports.diskNoExist(destination); });
        abandon(record);
        return std::nullopt;
    }
    const auto folder = openFolder(record.folder);
    if (!folder) {
        fail(record, destination, m_openFolderProblem);
        return std::nullopt;
    }
    // Names claimed by files still in the batch count as taken, so two records with one name do
    // not both take it.
    const tools::NameTaken taken = takenIn(folder);
    switch (*m_settings.policy) {
        case ConflictPolicy::Abandoned:
            if (taken(record.name)) {
                abandon(record);
                return std::nullopt;
            }
            return Target{record.folder, record.name, false, {}};
        case ConflictPolicy::AutoIncrement:
            return Target{record.folder, tools::firstFreeName(record.name, true, taken), false, {}};
        case ConflictPolicy::OverWrite:
            break;
    }
    return Target{record.folder, record.name, true, {}};
}

// A file of the batch that has not taken its name yet holds it all the same.
tools::NameTaken FileCopier::takenIn(std::shared_ptr<const FolderHandle> folder) const {
    return [this, folder](const std::string& name) {
        return folder->holds(name) || m_batch.claims(*folder, name);
    };
}

FileCopier::Target FileCopier::unverifiedTarget(const COPYINFO& record, const Target& target) {
    // The folder the file was just written in, still open.
    const auto folder = openFolder(target.folder);
    return Target{target.folder, unverifiedName(record.name, takenIn(folder)), false, {}};
}

bool FileCopier::setAsideUnverified(const COPYINFO& record, Target& target, Landing& landing) {
    // A segment keeps its slot in the temporary folder; its stem is marked instead, and false
    // comes back when the claims cannot mark it.
    if (landing == Landing::Collected) {
        return m_claims.markUnverified(target.stem);
    }
    target = unverifiedTarget(record, target);
    landing = Landing::Unverified;
    return true;
}

void FileCopier::copyTo(const COPYINFO& record, Target target) {
    Landing landing = target.stem.empty() ? Landing::Restored : Landing::Collected;
    if (landing == Landing::Collected) {
        m_batch.report([this, &record, destination = target.folder.pathOf(target.name)] {
            m_reports.split(record.discPath, destination);
        });
    }
    auto streamed = stream(record, target);
    const bool verified =
        streamed && streamed->digest && m_proof.proves(record.pathOnDisc, *streamed->digest);
    const bool kept =
        streamed && (verified || !m_proof.applies() || setAsideUnverified(record, target, landing));
    const std::string destination = target.folder.pathOf(target.name);
    if (!kept) {
        fail(record, destination,
             streamed ? "its bytes are not proven and no marked name could be made for them"
                      : streamed.error().message);
        // What the batch holds is reported now, before whatever failed next.
        m_batch.flush();
        return;
    }
    // The file counts toward progress once queued, without waiting for the batch's sync.
    m_doneBytes += record.size;
    m_batch.add(std::move(streamed->file), target.name, target.replace, record.size,
                [this, &record, destination, landing, verified](bool placed) {
                    settle(record, destination, landing, verified, placed);
                });
}

Result<FileCopier::Streamed> FileCopier::stream(const COPYINFO& record, const Target& target) {
    auto source = m_disc.openFile(record.pathOnDisc);
    if (!source) {
        return makeError("the disc could not be read: " + source.error().message);
    }
    auto folder = openFolder(target.folder);
    if (!folder) {
        return makeError(m_openFolderProblem);
    }
    auto file = NewFile::create(std::move(folder));
    if (!file) {
        return file.error();
    }
    const bool hashed = m_proof.applies();
    checksums::Sha256 hash;
    // Each round appends at most one 1 MiB buffer; a zero-size record skips the loop and seals an
    // empty file.
    while (file->size() < record.size) {
        const auto bytes = readAhead(**source, file->size(), record.size, hashed ? &hash : nullptr);
        if (!bytes) {
            return bytes.error();
        }
        if (auto appended = file->append(*bytes); !appended) {
            return appended.error();
        }
    }
    std::optional<checksums::Sha256Digest> digest;
    if (hashed) {
        digest = hash.finish();
    }
    // A file that differs from the disc's own list rotted on the disc: it stays under its
    // hidden name and is discarded.
    const checksums::Sha256Digest* listed = m_proof.listedDigest(record.pathOnDisc);
    // A listed digest means the proof applies, so the digest was computed; returning here leaves
    // the NewFile unsealed, which discards its hidden file.
    if (listed != nullptr && digest != *listed) {
        return makeError("its bytes differ from the disc's checksum list");
    }
    // Sealing closes without syncing; the batch syncs each file system once for many files.
    auto sealed = file->seal();
    if (!sealed) {
        return sealed.error();
    }
    return Streamed{std::move(*sealed), digest};
}

Result<std::span<const std::byte>> FileCopier::readAhead(discfs::DiscFile& source,
                                                         std::uint64_t offset, std::uint64_t size,
                                                         checksums::Sha256* hash) {
    // The buffer is min(1 MiB, remaining) bytes: at offset 1 MiB of a 1.5 MiB file it is 512 KiB,
    // read as eight 64 KiB pieces, a short read being continued by the next round.
    const auto buffer = std::span(m_buffer).first(
        static_cast<std::size_t>(std::min<std::uint64_t>(kWriteChunk, size - offset)));
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const auto piece = buffer.subspan(filled, std::min(kCopyChunk, buffer.size() - filled));
        const auto got = source.read(offset + filled, piece);
        if (!got) {
            return makeError("the disc could not be read: " + got.error().message);
        }
        if (*got == 0) {
            return makeError("the file ends on the disc before its size");
        }
        // Only bytes actually read are hashed, in file order, so the digest covers the whole file
        // when stream's loop ends.
        if (hash != nullptr) {
            hash->update(piece.first(*got));
        }
        filled += *got;
        reportProgress(offset + filled);
    }
    return std::span<const std::byte>(buffer);
}

void FileCopier::settle(const COPYINFO& record, const std::string& destination, Landing landing,
                        bool verified, bool placed) {
    // The bytes were already added to m_doneBytes in copyTo, so the failure is counted directly
    // rather than through fail.
    if (!placed) {
        return countFailure(record, destination,
                            "it could not be made durable or given its name in its folder");
    }
    m_counters.copied.add(record.size);
    m_counters.verified += verified ? 1 : 0;
    switch (landing) {
        case Landing::Restored:
            m_counters.restored.add(record.size);
            break;
        case Landing::Unverified:
            m_reports.unverified(record.discPath, destination);
            break;
        case Landing::Collected:
            break;
    }
}

void FileCopier::abandon(const COPYINFO& record) {
    m_counters.abandoned.add(record.size);
    m_doneBytes += record.size;
}

void FileCopier::fail(const COPYINFO& record, const std::string& destination,
                      const std::string& cause) {
    // Counting and reporting are queued so the failure follows the outcomes of files queued before
    // it.
    m_doneBytes += record.size;
    m_batch.report(
        [this, &record, destination, cause] { countFailure(record, destination, cause); });
}

void FileCopier::countFailure(const COPYINFO& record, const std::string& destination,
                              const std::string& cause) {
    m_counters.notCopied.add(record.size);
    m_reports.copyError(record.size, record.discPath, destination, cause);
}

void FileCopier::reportProgress(std::uint64_t bytesOfCurrentFile) {
    const int percent = percentOf(bytesOfCurrentFile + m_doneBytes, m_totalBytes);
    // Only changes are sent; a large file in the batch queues a few, not one per chunk.
    if (percent != m_queuedPercent) {
        m_queuedPercent = percent;
        m_batch.report([this, percent] { m_reports.progress(percent); });
    }
    // Also amid a large file, so the caller's progress never waits long on the batch.
    m_batch.advance();
}

bool FileCopier::isOpenFolder(const RestoreFolder& folder) const {
    // A failed open leaves the handle empty, so the folder is opened again for the next record
    // that needs it.
    return m_openHandle && folder.base == m_openFolder.base && folder.last == m_openFolder.last &&
           folder.asItStands == m_openFolder.asItStands;
}

std::shared_ptr<const FolderHandle> FileCopier::openFolder(const RestoreFolder& folder) {
    if (!isOpenFolder(folder)) {
        auto opened = FolderHandle::open(folder, true);
        m_openHandle = opened ? std::make_shared<const FolderHandle>(std::move(*opened)) : nullptr;
        m_openFolderProblem = opened ? std::string() : opened.error().message;
        m_openFolder = folder;
    }
    return m_openHandle;
}

}  // namespace lodestack::unspool
