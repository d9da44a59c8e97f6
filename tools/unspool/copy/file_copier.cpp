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
    drive.lockMedium(true);
    m_reports.start();
    for (const COPYINFO& record : list.records) {
        copyRecord(record);
        reportProgress(0);
    }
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
    if (!placeExists(record.folder.text())) {
        m_reports.diskNoExist(destination);
        abandon(record);
        return std::nullopt;
    }
    auto folder = FolderHandle::open(record.folder, true);
    if (!folder) {
        fail(record, destination);
        return std::nullopt;
    }
    switch (*m_settings.policy) {
        case ConflictPolicy::Abandoned:
            if (folder->holds(record.name)) {
                abandon(record);
                return std::nullopt;
            }
            return Target{record.folder, record.name, false};
        case ConflictPolicy::AutoIncrement: {
            const auto taken = [&](const std::string& name) { return folder->holds(name); };
            return Target{record.folder, tools::firstFreeName(record.name, true, taken), false};
        }
        case ConflictPolicy::OverWrite:
            break;
    }
    return Target{record.folder, record.name, true};
}

void FileCopier::copyTo(const COPYINFO& record, const Target& target, bool collectedSegment) {
    const std::string destination = target.folder.pathOf(target.name);
    if (collectedSegment) {
        m_reports.split(record.discPath, destination);
    }
    if (!stream(record, target)) {
        fail(record, destination);
        return;
    }
    m_counters.copied.add(record.size);
    if (!collectedSegment) {
        m_counters.restored.add(record.size);
    }
}

bool FileCopier::stream(const COPYINFO& record, const Target& target) {
    auto source = m_disc.openFile(record.pathOnDisc);
    auto folder = FolderHandle::open(target.folder, true);
    if (!source || !folder) {
        return false;
    }
    auto file = NewFile::create(*folder);
    if (!file) {
        return false;
    }
    checksums::Sha256 hash;
    while (file->size() < record.size) {
        const std::uint64_t wanted =
            std::min<std::uint64_t>(kCopyChunk, record.size - file->size());
        const auto got = (*source)->read(file->size(), std::span(m_buffer).first(wanted));
        if (!got || *got == 0) {
            return false;
        }
        const auto bytes = std::span<const std::byte>(m_buffer).first(*got);
        if (!file->append(bytes)) {
            return false;
        }
        hash.update(bytes);
        reportProgress(file->size());
    }
    // A file that differs from the list stays under its hidden name and is discarded.
    const checksums::Sha256Digest* expected = m_sums.expectedFor(record.pathOnDisc);
    if ((expected != nullptr && *expected != hash.finish()) ||
        !file->commit(target.name, target.replace)) {
        return false;
    }
    m_counters.verified += expected != nullptr ? 1 : 0;
    return true;
}

void FileCopier::fail(const COPYINFO& record, const std::string& destination) {
    m_counters.notCopied.add(record.size);
    m_reports.copyError(record.size, record.discPath, destination);
}

void FileCopier::reportProgress(std::uint64_t bytesOfCurrentFile) {
    const std::uint64_t done = bytesOfCurrentFile + m_counters.copied.bytes +
                               m_counters.abandoned.bytes + m_counters.notCopied.bytes;
    m_reports.progress(percentOf(done, m_totalBytes));
}

}  // namespace lodestack::unspool
