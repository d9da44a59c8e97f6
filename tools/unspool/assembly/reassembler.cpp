/*
 * Joins the segments of split files, kept in the temporary folder, back into whole files in their
 * restore folders. reassembleAll passes each segment record that has no problem to reassemble.
 * reassemble uses m_claims to find the record's stem and m_tried so each stem is handled at most
 * once. It then finds the numbered segments, picks the joined name, and join appends the segments
 * in order into a NewFile that is committed under that name. Only after a successful join are the
 * segments unlinked and the claim released, and m_reports receives a missing-folder, copy-error,
 * unverified or assembly report.
 */
#include "tools/unspool/assembly/reassembler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <vector>

#include "platform/posix/io.h"
#include "platform/posix/unique_fd.h"
#include "tools/common/conflict_names.h"
#include "tools/unspool/copy/file_copier.h"
#include "tools/unspool/copy/file_proof.h"
#include "tools/unspool/copy/new_file.h"

namespace lodestack::unspool {
namespace {

// A failed stat counts as 0 bytes, so a missing segment adds nothing to the total.
std::uint64_t sizeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// Appends the whole file; false when it cannot be opened or read, or a write falls short.
Result<void> appendFile(const std::string& path, NewFile& into, std::vector<std::byte>& buffer) {
    // Reads in chunks the size of buffer until read returns 0. An open or read failure returns an
    // error carrying errno.
    const posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        return posix::ioError("cannot open the segment", path, errno);
    }
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got == 0) {
            return {};
        }
        if (got < 0) {
            return posix::ioError("cannot read the segment", path, errno);
        }
        // Only the bytes actually read are appended; a failed append ends the copy with its error.
        if (auto appended = into.append(std::span(buffer).first(static_cast<std::size_t>(got)));
            !appended) {
            return appended.error();
        }
    }
}

}  // namespace

void Reassembler::reassembleAll(const CopyList& list) {
    for (const COPYINFO& record : list.records) {
        // Records that already have a problem are skipped.
        if (record.isSegment() && !record.problem) {
            reassemble(record);
        }
    }
}

std::string Reassembler::segmentPath(const SegmentSet& set, int number) const {
    return m_settings.temporaryFolder + "/" +
           segmentFileName(set.stem, number, number == set.count);
}

Reassembler::SegmentSet Reassembler::findSegments(const std::string& stem) const {
    SegmentSet set{stem, 0, 0};
    const std::string folder = m_settings.temporaryFolder + "/";
    int number = 1;
    // Counts consecutive non-final segments from 1 and stops at the first missing number. That
    // number is then checked under the final name. For example, .001, .002 and a final third
    // segment give count 3. If no final segment follows, count stays 0.
    for (; entryExists(folder + segmentFileName(stem, number, false)); ++number) {
        set.bytes += sizeOf(folder + segmentFileName(stem, number, false));
    }
    const std::string last = folder + segmentFileName(stem, number, true);
    if (entryExists(last)) {
        set.count = number;
        set.bytes += sizeOf(last);
    }
    return set;
}

void Reassembler::reassemble(const COPYINFO& record) {
    const auto claimed = m_claims.stemOf(record);
    // A record without a claimed stem, or whose stem was already tried, is skipped, so several
    // records sharing a stem trigger only one join.
    if (!claimed || !m_tried.insert(*claimed).second) {
        return;
    }
    const SegmentSet set = findSegments(*claimed);
    // An incomplete set is left alone, and its segments are not deleted.
    if (set.count == 0) {
        return;
    }
    const RestoreFolder& folder = record.folder;
    if (!placeExists(folder.text())) {
        m_reports.diskNoExist(folder.pathOf(record.segment->fileName));
        return;
    }
    const bool unverified = m_claims.isUnverified(set.stem);
    auto handle = FolderHandle::open(folder, true);
    const std::string name =
        handle ? joinedName(record, *handle, unverified) : record.segment->fileName;
    const auto joined =
        handle ? join(set, folder, name, !unverified) : Result<std::uint64_t>(handle.error());
    if (!joined) {
        m_reports.copyError(set.bytes, record.discPath, folder.pathOf(name),
                            "the split file could not be joined: " + joined.error().message);
        return;
    }
    // Segments are deleted only after the joined file was committed.
    deleteSegments(set);
    if (unverified) {
        const std::string& discPath = record.discPath;
        // The disc path is reported without the segment suffix; for example, "a/big.iso.001" with
        // suffix ".001" becomes "a/big.iso".
        m_reports.unverified(discPath.substr(0, discPath.size() - record.segment->suffix.size()),
                             folder.pathOf(name));
        return;
    }
    m_reports.assembly(*joined, folder.pathOf(name));
}

std::string Reassembler::joinedName(const COPYINFO& record, const FolderHandle& folder,
                                    bool unverified) const {
    const std::string& name = record.segment->fileName;
    const auto taken = [&](const std::string& candidate) { return folder.holds(candidate); };
    // An unverified file always gets unverifiedName. Otherwise AutoIncrement picks the first free
    // name, and any other policy keeps the name so that join replaces the existing file.
    if (unverified) {
        return unverifiedName(name, taken);
    }
    if (m_settings.policy == ConflictPolicy::AutoIncrement) {
        return tools::firstFreeName(name, true, taken);
    }
    return name;
}

Result<std::uint64_t> Reassembler::join(const SegmentSet& set, const RestoreFolder& folder,
                                        const std::string& name, bool replace) {
    auto handle = FolderHandle::open(folder, false);
    if (!handle) {
        return handle.error();
    }
    auto file = NewFile::create(std::make_shared<const FolderHandle>(std::move(*handle)));
    if (!file) {
        return file.error();
    }
    std::vector<std::byte> buffer(kCopyChunk);
    for (int number = 1; number <= set.count; ++number) {
        // Each segment is reported before it is appended, in order from 1 to count.
        m_reports.combine(segmentFileName(set.stem, number, number == set.count));
        if (auto appended = appendFile(segmentPath(set, number), *file, buffer); !appended) {
            return appended.error();
        }
    }
    // The size is taken before commit, and it is the byte count reported on success.
    const std::uint64_t bytes = file->size();
    if (auto committed = file->commit(name, replace); !committed) {
        return committed.error();
    }
    return bytes;
}

void Reassembler::deleteSegments(const SegmentSet& set) {
    for (int number = 1; number <= set.count; ++number) {
        ::unlink(segmentPath(set, number).c_str());
    }
    m_claims.release(set.stem);
}

}  // namespace lodestack::unspool
