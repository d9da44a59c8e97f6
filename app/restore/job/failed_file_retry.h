#pragma once
// The retry of a file that failed to copy: the driver copies it itself, straight
// from the disc, when the disc comes back. Reads go through discfs, whose timed
// reads give up on a stalled drive after about a second. When the file is one
// segment of a split file and the set is now complete in the temporary folder,
// the segments are joined into the restored file under a hidden name that is
// renamed only when every segment was copied whole.
//
// A retry touches no driver state: it takes a snapshot and returns what changed,
// so it can run on a worker while the window stays responsive.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/restore/job/restore_records.h"
#include "discfs/disc_file_system.h"
#include "platform/result.h"

namespace lodestack::corvath {

inline constexpr std::size_t kRetryBlockSize = 65536;

using DiscOpener =
    std::function<Result<std::unique_ptr<discfs::DiscFileSystem>>(std::string_view deviceId)>;

struct RetryRequest {
    TCopyErrorInfo record;
    std::vector<std::string> splitCopyPaths;  // copy paths of the listed split segments
    RestoreMode mode = RestoreMode::OldPath;
    bool discTitleFolder = false;
    std::string destination;          // edSpecialPath
    std::string reportedRestorePath;  // "RestorePath" of the disc's run
};

struct JoinedFile {
    std::string path;
    std::uint64_t bytes = 0;
};

struct RetryResult {
    bool succeeded = false;  // the record may leave the copy errors
    std::string problem;     // why not, for the log
    // Copy paths whose split records are to be removed.
    std::vector<std::string> removedSplitCopies;
    // A plain file copied whole: counts as one restored file of this size.
    bool countedAsFile = false;
    std::optional<JoinedFile> joined;
    std::optional<std::string> failedJoin;  // the restored path that could not be joined
};

// Copies the record's source to its target in 64 KiB blocks; progressBytes, when
// given, follows the bytes copied so far.
RetryResult retryFailedFile(const RetryRequest& request, const DiscOpener& openDisc,
                            std::atomic<std::uint64_t>* progressBytes = nullptr);

// Where a joined split file goes, from the segment's path on the disc.
std::optional<std::string> restoredSplitPath(const RetryRequest& request);

}  // namespace lodestack::corvath
