#include "tools/tallyman/tallyman_entry.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/text.h"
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
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// "--target" must name an existing folder, "--source" a readable regular file.
std::optional<PlanInput> checkInput(const tools::CommandLine& commandLine) {
    const std::optional<std::string> target = commandLine.value("--target");
    const std::optional<std::string> source = commandLine.value("--source");
    if (!target || !source || !isFolder(*target) || !isRegularFile(*source)) {
        return std::nullopt;
    }
    Result<std::vector<std::string>> lines = text::readTextFileLines(*source);
    if (!lines) {
        return std::nullopt;
    }
    // The paths in the disc lists are read later from another working folder.
    return PlanInput{std::filesystem::absolute(*target).string(), std::move(lines.value())};
}

bool planPossible(const SourceTree& tree, const JobSettings& job) {
    return !tree.topLevel().empty() && !job.title.empty() && job.discSize > 0 &&
           (job.splitOn || static_cast<std::int64_t>(tree.largestFileSize()) <= job.discSize);
}

int runPlan(const PlanInput& input, SourceTree& tree, const JobSettings& job,
            tools::Reporter& reporter) {
    std::unique_ptr<IndexDatabase> index;
    if (job.indexOn) {
        Result<std::unique_ptr<IndexDatabase>> opened =
            IndexDatabase::open(joinPath(input.targetFolder, job.indexFileName));
        if (!opened) {
            return kExitNoPlan;
        }
        index = std::move(opened.value());
    }
    FileDiscListStore discLists;
    PosixFileSplitter splitter;
    const PlanReport report = [&reporter](std::string_view item, const std::string& value) {
        reporter.report(std::string(), std::string(item), value);
    };
    Planner planner(job, input.targetFolder, {discLists, splitter, index.get(), report});
    const PlanResult result = planner.run(tree.topLevel());
    index.reset();  // closed before the final report
    if (result.stoppedAt) {
        reporter.report(std::string(), std::string(kItemError), *result.stoppedAt);
        return kExitStopped;
    }
    return result.discListsWritten;
}

int planJob(const PlanInput& input, tools::Reporter& reporter) {
    PosixSourceLister lister;
    SourceTree tree(lister);
    JobSettings job =
        readJobDescription(input.lines, [&tree](const std::string& path) { tree.addSource(path); });
    tree.sort();
    if (job.indexFileName.empty()) {
        job.indexOn = false;
    }
    if (!planPossible(tree, job)) {
        const bool tooLarge = static_cast<std::int64_t>(tree.largestFileSize()) > job.discSize;
        return !job.splitOn && tooLarge ? kExitUnplaceable : kExitNoPlan;
    }
    // Found before anything is written: such a file would be retried on new discs forever.
    if (hasUnplaceableFile(tree.topLevel(), job)) {
        return kExitUnplaceable;
    }
    return runPlan(input, tree, job, reporter);
}

}  // namespace

int runTallyman(int argc, const char* const* argv) {
    const tools::CommandLine commandLine = tools::CommandLine::parse(argc, argv, kOptions);
    tools::Reporter reporter(std::string(kSender), commandLine.value("--caller"));
    const std::optional<PlanInput> input = checkInput(commandLine);
    const int exitCode = input ? planJob(*input, reporter) : kExitNoPlan;
    reporter.report(std::string(), std::string(kItemEnd), std::string());
    return exitCode;
}

}  // namespace lodestack::tallyman
