#pragma once
// Copies the listed files off the disc: each to its destination under the
// conflict policy, segments of split files into the temporary folder, read in
// 64 KiB chunks whose reads give up on a stalled drive and written a MiB at a
// time, with a report for every file that fails and for every change of the
// whole percent. Each file of a disc with something to prove it against is hashed as
// it is read: one whose digest differs from the disc's checksum list fails, one that
// is not proven goes under a marked name beside its destination (file_proof.h).
// Copied files are made durable in batches (restore_batch.h).

#include <cstdint>
#include <memory>
#include <vector>

#include "discfs/disc_file_system.h"
#include "tools/common/conflict_names.h"
#include "tools/unspool/copy/copy_list.h"
#include "tools/unspool/copy/file_proof.h"
#include "tools/unspool/copy/new_file.h"
#include "tools/unspool/copy/restore_batch.h"
#include "tools/unspool/copy/restore_folder.h"
#include "tools/unspool/copy/segment_claim.h"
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
    std::int64_t verified = 0;  // files and segments proven against the disc's digests
};

// Truncated whole percent of done against total; an empty list is done at once.
int percentOf(std::uint64_t done, std::uint64_t total);

class FileCopier {
public:
    FileCopier(discfs::DiscFileSystem& disc, const RestoreSettings& settings,
               UnspoolReports& reports, const FileProof& proof, SegmentClaims& claims,
               BatchLimits limits = {})
        : m_disc(disc),
          m_settings(settings),
          m_reports(reports),
          m_proof(proof),
          m_claims(claims),
          m_buffer(kWriteChunk),
          m_batch(limits) {}

    CopyCounters copyAll(const CopyList& list, DiscDrive& drive);

private:
    struct Target {
        RestoreFolder folder;
        std::string name;
        bool replace = false;
        std::string stem;  // of a segment collected for joining
    };
    // Where a copied file went.
    enum class Landing { Restored, Collected, Unverified };
    struct Streamed {
        SealedFile file;
        std::optional<checksums::Sha256Digest> digest;  // when the disc has a proof
    };

    void copyRecord(const COPYINFO& record);
    std::optional<Target> segmentTarget(const COPYINFO& record);
    std::optional<Target> fileTarget(const COPYINFO& record);
    // The names of the folder, those of files waiting in the batch included.
    tools::NameTaken takenIn(std::shared_ptr<const FolderHandle> folder) const;
    // The name free beside the destination for bytes that are not proven.
    Target unverifiedTarget(const COPYINFO& record, const Target& target);
    // Bytes not proven never take the file's own name: a whole file goes under a marked
    // name, a segment marks its file, which is then joined under one. False when the
    // mark cannot be made.
    bool setAsideUnverified(const COPYINFO& record, Target& target, Landing& landing);
    void copyTo(const COPYINFO& record, Target target);
    // Fails with the cause: a read of the disc, a write, a digest the list contradicts.
    Result<Streamed> stream(const COPYINFO& record, const Target& target);
    // Fills the buffer with the next bytes of the file, or as much as is left.
    Result<std::span<const std::byte>> readAhead(discfs::DiscFile& source, std::uint64_t offset,
                                                 std::uint64_t size, checksums::Sha256* hash);
    void settle(const COPYINFO& record, const std::string& destination, Landing landing,
                bool verified, bool placed);
    void abandon(const COPYINFO& record);
    void fail(const COPYINFO& record, const std::string& destination, const std::string& cause);
    void countFailure(const COPYINFO& record, const std::string& destination,
                      const std::string& cause);
    void reportProgress(std::uint64_t bytesOfCurrentFile);
    // Files of one folder come one after another: its handle is kept for the next.
    std::shared_ptr<const FolderHandle> openFolder(const RestoreFolder& folder);
    bool isOpenFolder(const RestoreFolder& folder) const;

    discfs::DiscFileSystem& m_disc;
    const RestoreSettings& m_settings;
    UnspoolReports& m_reports;
    const FileProof& m_proof;
    SegmentClaims& m_claims;
    std::vector<std::byte> m_buffer;
    RestoreBatch m_batch;
    RestoreFolder m_openFolder;
    std::shared_ptr<const FolderHandle> m_openHandle;
    std::string m_openFolderProblem;  // why the handle is empty
    CopyCounters m_counters;
    std::uint64_t m_totalBytes = 0;
    // Bytes of the files dealt with, settled or still in the batch: the progress.
    std::uint64_t m_doneBytes = 0;
    int m_queuedPercent = 0;  // the last percent handed to the reports
};

}  // namespace lodestack::unspool
