#pragma once
// Copies the listed files off the disc: each to its destination under the
// conflict policy, segments of split files into the temporary folder, read in
// 64 KiB chunks whose reads give up on a stalled drive and written a MiB at a
// time, with a report for every file that fails and for every change of the
// whole percent. Each file is hashed as it is read; one whose digest differs from
// the disc's checksum list fails. Copied files are made durable in batches
// (restore_batch.h).

#include <cstdint>
#include <memory>
#include <vector>

#include "discfs/disc_file_system.h"
#include "tools/unspool/copy/copy_list.h"
#include "tools/unspool/copy/disc_sums.h"
#include "tools/unspool/copy/new_file.h"
#include "tools/unspool/copy/restore_batch.h"
#include "tools/unspool/copy/restore_folder.h"
#include "tools/unspool/description/restore_description.h"
#include "tools/unspool/disc/disc_drive.h"
#include "tools/unspool/reports/unspool_reports.h"

namespace lodestack::unspool {

inline constexpr std::size_t kCopyChunk = 64 * 1024;
// The bytes read for one append; small enough to stay in the processor's cache
// between the read and the write.
inline constexpr std::size_t kWriteChunk = 1024 * 1024;

struct CopyCounters {
    Tally copied;     // files and segments copied
    Tally restored;   // files copied to their destination (segments not counted)
    Tally abandoned;  // skipped by the Abandoned policy or for a place that does not exist
    Tally notCopied;  // failed copies
    std::int64_t verified = 0;  // files and segments whose digest matched the disc's list
};

// Truncated whole percent of done against total; an empty list is done at once.
int percentOf(std::uint64_t done, std::uint64_t total);

class FileCopier {
public:
    FileCopier(discfs::DiscFileSystem& disc, const RestoreSettings& settings,
               UnspoolReports& reports, const DiscSums& sums, BatchLimits limits = {})
        : m_disc(disc),
          m_settings(settings),
          m_reports(reports),
          m_sums(sums),
          m_buffer(kWriteChunk),
          m_batch(limits) {}

    CopyCounters copyAll(const CopyList& list, DiscDrive& drive);

private:
    struct Target {
        RestoreFolder folder;
        std::string name;
        bool replace = false;
    };

    void copyRecord(const COPYINFO& record);
    std::optional<Target> segmentTarget(const COPYINFO& record);
    std::optional<Target> fileTarget(const COPYINFO& record);
    void copyTo(const COPYINFO& record, const Target& target, bool collectedSegment);
    std::optional<SealedFile> stream(const COPYINFO& record, const Target& target,
                                     const checksums::Sha256Digest* expected);
    // Fills the buffer with the next bytes of the file, or as much as is left.
    std::optional<std::span<const std::byte>> readAhead(discfs::DiscFile& source,
                                                        std::uint64_t offset, std::uint64_t size,
                                                        checksums::Sha256* hash);
    void settle(const COPYINFO& record, const std::string& destination, bool collectedSegment,
                bool verified, bool placed);
    void abandon(const COPYINFO& record);
    void fail(const COPYINFO& record, const std::string& destination);
    void countFailure(const COPYINFO& record, const std::string& destination);
    void reportProgress(std::uint64_t bytesOfCurrentFile);
    // Files of one folder come one after another: its handle is kept for the next.
    std::shared_ptr<const FolderHandle> openFolder(const RestoreFolder& folder);
    bool isOpenFolder(const RestoreFolder& folder) const;

    discfs::DiscFileSystem& m_disc;
    const RestoreSettings& m_settings;
    UnspoolReports& m_reports;
    const DiscSums& m_sums;
    std::vector<std::byte> m_buffer;
    RestoreBatch m_batch;
    RestoreFolder m_openFolder;
    std::shared_ptr<const FolderHandle> m_openHandle;
    CopyCounters m_counters;
    std::uint64_t m_totalBytes = 0;
    // Bytes of the files dealt with, settled or still in the batch: the progress.
    std::uint64_t m_doneBytes = 0;
    int m_queuedPercent = 0;  // the last percent handed to the reports
};

}  // namespace lodestack::unspool
