#pragma once
// What a restore job collects about its discs for the result window and report:
// discs that could not be restored, files that failed to copy, segments of split files not yet
// joined, files whose destination does not exist, files restored unproven, and the job's settings
// as the screen gave them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/core/settings/settings.h"

namespace lodestack::corvath {

// A file that failed to copy; in path selecting mode the disc's file count and
// size recognise the disc when it comes back.
struct TCopyErrorInfo {
    std::int32_t discFileCount = 0;
    std::int64_t discSize = 0;
    std::uint64_t fileSize = 0;
    std::string discTitle;
    std::string sourcePath;  // "<device id>:/<path on the disc>"
    std::string targetPath;
    std::string cause;  // why, when unspool said
};

// A disc that could not be restored at all, and why.
struct TFailedDisc {
    std::string discTitle;  // empty for a disc without a label
    std::string cause;
    bool operator==(const TFailedDisc&) const = default;
};

struct TSplitInfo {
    std::string discTitle;
    std::string sourcePath;  // the segment on the disc
    std::string copyPath;    // its copy in the temporary folder
};

struct TDiskNoExist {
    std::string discTitle;
    std::string targetPath;
};

// A file whose bytes its disc's checksums could not prove: restored only under a
// marked name beside its destination, never under its own.
struct TUnverifiedFile {
    std::string discTitle;
    std::string sourcePath;    // "<device id>:/<path on the disc>"
    std::string restoredPath;  // where its bytes went instead
};

// What became of one disc.
enum class DiscOutcome : int {
    Ending = 0,
    Restored = 3,
    Unreadable = 4,
    NoIndex = 5,
    RestoredWithErrors = 6,
    NoDisc = 7,
};

// The options of the restore screen that a job runs with.
struct RestoreJobOptions {
    RestoreMode mode = RestoreMode::OldPath;
    bool discTitleFolder = true;  // cbDiscTitle
    std::string destination;      // edSpecialPath
    FileSetting fileSetting = FileSetting::ChangeNewFile;
    std::filesystem::path temporaryFolder;
};

// What the result window and the report read from a finished job.
struct RestoreSummary {
    std::int64_t startTime = 0;  // seconds since 1970
    RestoreJobOptions options;
    std::string referenceIndex;
    std::int32_t discsRestored = 0;
    std::int32_t discsFailed = 0;
    std::int64_t filesRestored = 0;
    std::uint64_t bytesRestored = 0;
    // Files proven against the checksum lists of discs that carry one; counted only
    // once such a disc was restored, so that older discs report as they always did.
    std::optional<std::int64_t> filesVerified;
    std::vector<std::string> pendingDiscs;
    std::vector<TSplitInfo> splitSegments;
    std::vector<TCopyErrorInfo> copyErrors;
    std::vector<TDiskNoExist> missingTargetDisks;
    std::vector<TUnverifiedFile> unverifiedFiles;
    std::vector<TFailedDisc> failedDiscs;
};

}  // namespace lodestack::corvath
