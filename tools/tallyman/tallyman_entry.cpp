/*
 * Runs one planning job from the command line to the exit code. checkInput needs the target folder
 * and the job file. planJob feeds each source path into the SourceTree while the job description
 * is read, sorts the tree, then runs checks in a fixed order, each tied to an exit code. Only
 * after that does runPlan drive the Planner with the disc list store, file splitter, optional
 * index database and report callback. runTallyman sends the end report item whatever the outcome.
 */
#include "tools/tallyman/tallyman_entry.h"

#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/common/input_file.h"
#include "tools/tallyman/checksum_room.h"
#include "tools/tallyman/disc_list.h"
#include "tools/tallyman/index_database.h"
#include "tools/tallyman/job_description.h"
#include "tools/tallyman/planner.h"
#include "tools/tallyman/posix_source_lister.h"
#include "tools/tallyman/reports.h"
#include "tools/tallyman/segment_writer.h"
#include "tools/tallyman/source_tree.h"

namespace lodestack::tallyman {
namespace {

struct PlanInput {
    std::string targetFolder;
    std::vector<std::string> lines;
};

bool isFolder(const std::string& path) {
    // stat follows links, so a link to a folder is accepted as the target.
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "--target" must name an existing folder, "--source" a readable regular file.
std::optional<PlanInput> checkInput(const tools::CommandLine& commandLine) {
    const std::optional<std::string> target = commandLine.value("--target");
    const std::optional<std::string> source = commandLine.value("--source");
    // A missing option or target folder gives kExitNoPlan with no error report.
    if (!target || !source || !isFolder(*target)) {
        return std::nullopt;
    }
    Result<std::vector<std::string>> lines = tools::readInputLines(*source);
    if (!lines) {
        return std::nullopt;
    }
    // The paths in the disc lists are read later from another working folder.
    return PlanInput{std::filesystem::absolute(*target).string(), std::move(lines.value())};
}

bool planPossible(const SourceTree& tree, const JobSettings& job) {
    // The tree is empty when every source was missing, relative or special.
    return !tree.topLevel().empty() && !job.title.empty() && job.discSize > 0;
}

void reportError(tools::Reporter& reporter, const std::string& what, const std::string& why) {
    reporter.report(std::string(), std::string(kItemError), what, why);
}

// The title and the index file name become file names in the target folder: a "/"
// or a "." / ".." name would write elsewhere.
bool namesStayInTarget(const JobSettings& job, tools::Reporter& reporter) {
    const std::pair<std::string_view, const std::string*> names[] = {
        {"DiscTitle", &job.title}, {"IndexFileName", &job.indexFileName}};
    for (const auto& [setting, value] : names) {
        if (value->find('/') != std::string::npos || *value == "." || *value == "..") {
            reportError(reporter, std::string(setting) + " = " + *value,
                        "not a file name: it may not hold \"/\" or be \".\" or \"..\"");
            return false;
        }
    }
    return true;
}

bool noReservedTopFolder(const SourceTree& tree, tools::Reporter& reporter) {
    if (const auto reserved = findReservedTopFolder(tree.topLevel())) {
        reportError(reporter, *reserved,
                    "the name is reserved for the checksum list on every disc");
        return false;
    }
    return true;
}

// The system opens no path of PATH_MAX bytes or more: the usual cause, worth naming.
std::string unlistableReason(const std::string& folder) {
    // With Linux's PATH_MAX of 4096, a path of 4096 bytes or more is reported as "path longer than
    // 4095 bytes".
    if (folder.size() >= PATH_MAX) {
        return "path longer than " + std::to_string(PATH_MAX - 1) + " bytes";
    }
    return "the folder cannot be listed";
}

// Found before anything is written: a source that no disc can take, or one whose
// content cannot be read, would otherwise be lost or retried on new discs forever.
bool everySourcePlaceable(const SourceTree& tree, const JobSettings& job,
                          tools::Reporter& reporter) {
    // Every unlistable folder is reported before the refusal, so one run names them all; only the
    // first unplaceable file is named.
    for (const std::string& folder : tree.unlistableFolders()) {
        reportError(reporter, folder, unlistableReason(folder));
    }
    if (!tree.unlistableFolders().empty()) {
        return false;
    }
    if (const auto unplaceable = findUnplaceableFile(tree.topLevel(), job)) {
        reportError(reporter, unplaceable->sourcePath, unplaceable->reason);
        return false;
    }
    return true;
}

int runPlan(const PlanInput& input, SourceTree& tree, const JobSettings& job,
            tools::Reporter& reporter) {
    std::unique_ptr<IndexDatabase> index;
    // Opened before planning, so a database that cannot be opened stops the job before any disc
    // list is written.
    if (job.indexOn) {
        Result<std::unique_ptr<IndexDatabase>> opened =
            IndexDatabase::open(joinPath(input.targetFolder, job.indexFileName));
        if (!opened) {
            reportError(reporter, joinPath(input.targetFolder, job.indexFileName),
                        opened.error().message);
            return kExitNoPlan;
        }
        index = std::move(opened.value());
    }
    FileDiscListStore discLists;
    PosixFileSplitter splitter;
    const PlanReport report = [&reporter](std::string_view item, const std::string& value,
                                          const std::string& value2) {
        reporter.report(std::string(), std::string(item), value, value2);
    };
    // index.get() is null when the index is off.
    Planner planner(job, input.targetFolder, {discLists, splitter, index.get(), report});
    const PlanResult result = planner.run(tree.topLevel());
    index.reset();  // closed before the final report
    // A stop returns kExitStopped even if some disc lists were already written.
    if (result.stoppedAt) {
        reportError(reporter, result.stoppedAt->path, result.stoppedAt->reason);
        return kExitStopped;
    }
    return result.discListsWritten;
}

int planJob(const PlanInput& input, tools::Reporter& reporter) {
    PosixSourceLister lister;
    SourceTree tree(lister);
    JobSettings job =
        readJobDescription(input.lines, [&tree](const std::string& path) { tree.addSource(path); });
    // Sorted only once readJobDescription has passed every source path to addSource.
    tree.sort();
    // With no file name the index stays off, and runPlan opens nothing.
    if (job.indexFileName.empty()) {
        job.indexOn = false;
    }
    // The order decides the exit code: a bad name gives kExitNoPlan and a reserved top folder
    // kExitUnplaceable, even where the plan would be impossible anyway.
    if (!namesStayInTarget(job, reporter)) {
        return kExitNoPlan;
    }
    if (!noReservedTopFolder(tree, reporter)) {
        return kExitUnplaceable;
    }
    if (!planPossible(tree, job)) {
        if (job.discSize <= 0) {
            reportError(reporter, "DiscSize = " + std::to_string(job.discSize),
                        "a disc must hold more than 0 bytes");
        }
        // Example: DiscSize 0, splitting off, largest file 10 bytes: 10 > 0 gives
        // kExitUnplaceable. With an empty tree the largest size is 0, so the result is
        // kExitNoPlan. The cast compares against the signed disc size.
        const bool tooLarge = static_cast<std::int64_t>(tree.largestFileSize()) > job.discSize;
        return !job.splitOn && tooLarge ? kExitUnplaceable : kExitNoPlan;
    }
    // Runs only once a plan is known to be possible, and before runPlan writes anything.
    if (!everySourcePlaceable(tree, job, reporter)) {
        return kExitUnplaceable;
    }
    return runPlan(input, tree, job, reporter);
}

}  // namespace

int runTallyman(const tools::CommandLine& commandLine, tools::Reporter& reporter) {
    const std::optional<PlanInput> input = checkInput(commandLine);
    const int exitCode = input ? planJob(*input, reporter) : kExitNoPlan;
    // Sent on every path, also when the input checks failed, so the end item always comes last.
    reporter.report(std::string(), std::string(kItemEnd), std::string());
    return exitCode;
}

}  // namespace lodestack::tallyman
