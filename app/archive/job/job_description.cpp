/*
 * Turns an archive job request into the planner's description lines. The job identifier serves as
 * title, label and index file name, sizes go from MiB to bytes, and split thresholds appear only
 * with splitting on. The verify and checksum options are added only when asked for, and the
 * escaped source paths come last.
 */
#include "app/archive/job/job_description.h"

#include "app/archive/job/archive_job.h"
#include "platform/text/text.h"

namespace lodestack::corvath {

namespace {
constexpr std::int64_t kMiB = 1048576;
}

std::vector<std::string> jobDescriptionLines(const ArchiveJobRequest& request,
                                             const std::string& jobId) {
    std::vector<std::string> lines{
        "DiscTitle = " + jobId,
        "Label = " + jobId,
        "Disc = " + std::string(discTypeInfo(request.discType).name),
        "Speed = " + request.speed,
        "DiscSize = " + std::to_string(request.discSizeMb * kMiB),
    };
    // Without splitting, the two threshold lines are left out entirely rather than written as
    // zero.
    if (request.splitFunction) {
        lines.push_back("SplitFile = YES");
        lines.push_back("FileLessNoSplit = " + std::to_string(request.fileLessMb * kMiB));
        lines.push_back("DiscSpaceLessNoSplit = " + std::to_string(request.discSpaceMb * kMiB));
    } else {
        lines.push_back("SplitFile = NO");
    }
    lines.push_back("IndexFile = YES");
    lines.push_back("IndexFileName = " + jobId + ".db");
    lines.push_back(request.writeIndex ? "AddIndexFile = YES" : "AddIndexFile = NO");
    if (request.verify) {
        lines.push_back("Option = Verify");
    }
    lines.push_back("FileSystem = UDF");
    if (request.checksums) {
        lines.push_back("Checksums = YES");
    }
    for (const auto& source : request.sources) {
        // A path may hold "%", "<" or a line break; the planner decodes it.
        lines.push_back("ArchivePath = " + text::escapeLineSafePath(source));
    }
    return lines;
}

}  // namespace lodestack::corvath
