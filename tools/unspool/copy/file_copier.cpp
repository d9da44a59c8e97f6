#include "tools/unspool/copy/file_copier.h"

#include "tools/common/conflict_names.h"
#include "tools/unspool/copy/new_file.h"
#include "tools/unspool/copy/segment_claim.h"

namespace lodestack::unspool {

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
        reportProgress(0);
    }
    m_batch.flush();
    m_reports.console().print("\n");
    drive.lockMedium(false);
    return m_counters;
}

void FileCopier::copyRecord(const COPYINFO& record) {
    if (record.problem) {
        fail(record, record.problem->destination);
        return;
    }
    const bool collectSegment = record.isSegment() && m_settings.combine;
    const auto target = collectSegment ? segmentTarget(record) : fileTarget(record);
    if (target) {
        copyTo(record, *target, collectSegment);
    }
}

std::optional<FileCopier::Target> FileCopier::segmentTarget(const COPYINFO& record) {
    if (m_settings.policy == ConflictPolicy::Abandoned &&
        entryExists(record.folder.pathOf(record.segment->fileName))) {
        abandon(record);
        return std::nullopt;
    }
    const auto stem = claimSegmentStem(m_settings.temporaryFolder, record);
    if (!stem) {
        fail(record, m_settings.temporaryFolder + "/" + record.name);
        return std::nullopt;
    }
    return Target{RestoreFolder{m_settings.temporaryFolder, {}, false},
                  *stem + record.segment->suffix, true};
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
        fail(record, destination);
        return std::nullopt;
    }
    // A file of the batch that has not taken its name yet holds it all the same.
    const auto taken = [&](const std::string& name) {
        return folder->holds(name) || m_batch.claims(*folder, name);
    };
    switch (*m_settings.policy) {
        case ConflictPolicy::Abandoned:
            if (taken(record.name)) {
                abandon(record);
                return std::nullopt;
            }
            return Target{record.folder, record.name, false};
        case ConflictPolicy::AutoIncrement:
            return Target{record.folder, tools::firstFreeName(record.name, true, taken), false};
        case ConflictPolicy::OverWrite:
            break;
    }
    return Target{record.folder, record.name, true};
}

void FileCopier::copyTo(const COPYINFO& record, const Target& target, bool collectedSegment) {
    const std::string destination = target.folder.pathOf(target.name);
    if (collectedSegment) {
        m_batch.report(
            [this, &record, destination] { m_reports.split(record.discPath, destination); });
    }
    const checksums::Sha256Digest* expected = m_sums.expectedFor(record.pathOnDisc);
    auto sealed = stream(record, target, expected);
    if (!sealed) {
        fail(record, destination);
        // What the batch holds is reported now, before whatever failed next.
        m_batch.flush();
        return;
    }
    m_doneBytes += record.size;
    m_batch.add(
        std::move(*sealed), target.name, target.replace, record.size,
        [this, &record, destination, collectedSegment, verified = expected != nullptr](
            bool placed) { settle(record, destination, collectedSegment, verified, placed); });
}

std::optional<SealedFile> FileCopier::stream(const COPYINFO& record, const Target& target,
                                             const checksums::Sha256Digest* expected) {
    auto source = m_disc.openFile(record.pathOnDisc);
    auto folder = openFolder(target.folder);
    if (!source || !folder) {
        return std::nullopt;
    }
    auto file = NewFile::create(std::move(folder));
    if (!file) {
        return std::nullopt;
    }
    checksums::Sha256 hash;
    while (file->size() < record.size) {
        const auto bytes =
            readAhead(**source, file->size(), record.size, expected != nullptr ? &hash : nullptr);
        if (!bytes || !file->append(*bytes)) {
            return std::nullopt;
        }
    }
    // A file that differs from the list stays under its hidden name and is discarded.
    if (expected != nullptr && *expected != hash.finish()) {
        return std::nullopt;
    }
    auto sealed = file->seal();
    if (!sealed) {
        return std::nullopt;
    }
    return std::move(*sealed);
}

std::optional<std::span<const std::byte>> FileCopier::readAhead(discfs::DiscFile& source,
                                                                std::uint64_t offset,
                                                                std::uint64_t size,
                                                                checksums::Sha256* hash) {
    const auto buffer = std::span(m_buffer).first(
        static_cast<std::size_t>(std::min<std::uint64_t>(kWriteChunk, size - offset)));
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const auto piece = buffer.subspan(filled, std::min(kCopyChunk, buffer.size() - filled));
        const auto got = source.read(offset + filled, piece);
        if (!got || *got == 0) {
            return std::nullopt;
        }
        if (hash != nullptr) {
            hash->update(piece.first(*got));
        }
        filled += *got;
        reportProgress(offset + filled);
    }
    return buffer;
}

void FileCopier::settle(const COPYINFO& record, const std::string& destination,
                        bool collectedSegment, bool verified, bool placed) {
    if (!placed) {
        return countFailure(record, destination);
    }
    m_counters.copied.add(record.size);
    if (!collectedSegment) {
        m_counters.restored.add(record.size);
    }
    m_counters.verified += verified ? 1 : 0;
}

void FileCopier::abandon(const COPYINFO& record) {
    m_counters.abandoned.add(record.size);
    m_doneBytes += record.size;
}

void FileCopier::fail(const COPYINFO& record, const std::string& destination) {
    m_doneBytes += record.size;
    m_batch.report([this, &record, destination] { countFailure(record, destination); });
}

void FileCopier::countFailure(const COPYINFO& record, const std::string& destination) {
    m_counters.notCopied.add(record.size);
    m_reports.copyError(record.size, record.discPath, destination);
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
    return m_openHandle && folder.base == m_openFolder.base && folder.last == m_openFolder.last &&
           folder.asItStands == m_openFolder.asItStands;
}

std::shared_ptr<const FolderHandle> FileCopier::openFolder(const RestoreFolder& folder) {
    if (!isOpenFolder(folder)) {
        auto opened = FolderHandle::open(folder, true);
        m_openHandle = opened ? std::make_shared<const FolderHandle>(std::move(*opened)) : nullptr;
        m_openFolder = folder;
    }
    return m_openHandle;
}

}  // namespace lodestack::unspool
