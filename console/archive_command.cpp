/*
 * Runs the console's archive command. buildRequest checks the device and sources and fills an
 * ArchiveJobRequest from the arguments and Setting.ini; countSources then adds the file count,
 * bytes and estimated discs. Any error in these steps ends the command before a session opens.
 * runArchive then opens a JobSession and builds an ArchiveJob on the session's UI, clock and
 * window. It routes the window's copy-data messages and media arrivals to the job, and aims the
 * writer at image files when the device is an image folder. The job runs inside the session, and
 * its outcome becomes one end record whose status the session chooses.
 */
#include "console/archive_command.h"

#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <optional>
#include <set>

#include "app/archive/job/archive_job.h"
#include "app/archive/job/kept_database.h"
#include "app/archive/job/setting_range.h"
#include "app/archive/screen/job_settings.h"
#include "app/archive/screen/size_display.h"
#include "app/archive/screen/source_counter.h"
#include "app/archive/screen/source_list.h"
#include "app/core/language/placeholders.h"
#include "app/core/log/log_writer.h"
#include "console/image_device.h"
#include "console/image_discs.h"

namespace lodestack::console {

namespace {

using namespace corvath;

// Bad command-line input, tagged kExitUsage so runArchive can tell it apart from other failures.
Error usage(std::string message) {
    return makeError(std::move(message), kExitUsage);
}

// The sources as full paths; a source that does not exist is bad usage.
Result<std::vector<std::string>> fullSourcePaths(const std::vector<std::string>& sources) {
    std::vector<std::string> full;
    for (const auto& source : sources) {
        std::error_code ec;
        // Relative sources resolve against the current folder and are normalized, so a/../b
        // becomes b.
        const auto path = std::filesystem::absolute(source, ec).lexically_normal();
        if (ec || !std::filesystem::exists(path, ec)) {
            return usage("SOURCE: " + source + ": no such file or folder");
        }
        std::string text = path.string();
        // A trailing slash is dropped, except on the root itself, so /data/ and /data compare
        // equal in the overlap check.
        if (text.size() > 1 && text.ends_with('/')) {
            text.pop_back();
        }
        full.push_back(std::move(text));
    }
    return full;
}

// As the archive screen keeps its list: a source inside another, or given twice, is
// archived once, with the source that holds it, and said so.
std::vector<std::string> withoutOverlaps(const std::vector<std::string>& sources,
                                         ConsoleOutput& output) {
    // SourceList decides which sources are kept; the loop below only explains each source that is
    // left out or repeated.
    const std::vector<std::string> kept = SourceList().newcomers(sources);
    std::set<std::string, std::less<>> seen;
    for (const auto& source : sources) {
        const bool isKept = std::find(kept.begin(), kept.end(), source) != kept.end();
        // The first occurrence of a kept source passes silently. A second occurrence of the same
        // path falls through to the notice.
        if (isKept && seen.insert(source).second) {
            continue;
        }
        // For a repeat, the holder found is the same path, so the notice says "given twice" rather
        // than "lies inside".
        const auto holder = std::find_if(kept.begin(), kept.end(), [&](const std::string& path) {
            return coveredBy(source, path);
        });
        output.notice("archive: " + source +
                      (*holder == source ? " is given twice" : " lies inside " + *holder) +
                      ": its files are archived once");
    }
    return kept;
}

Result<ArchiveJobRequest> buildRequest(const ArchiveArguments& arguments,
                                       const ConsoleContext& context) {
    // The device is checked before the sources and settings, so a bad device is the error reported
    // even when the sources are bad too.
    auto device = findDevice(arguments.device, context.deviceLookup());
    if (!device) {
        return device.error();
    }
    // An image device is only accepted in its folder form.
    if (isImageDevice((*device)->drive) && !isImageFolder((*device)->drive)) {
        return usage("--device: " + arguments.device +
                     ": an archive writes a folder of images (images:FOLDER)");
    }
    auto sources = fullSourcePaths(arguments.sources);
    if (!sources) {
        return sources.error();
    }
    const Settings settings = context.settings.load();
    ArchiveJobRequest request;
    // The command line wins and Setting.ini fills the rest: the job name falls back to
    // kDefaultJobName and the disc type to the settings.
    request.jobName = arguments.jobName.value_or(std::string(kDefaultJobName));
    request.sources = withoutOverlaps(*sources, context.output);
    request.device = *device;
    request.deviceLabel = displayText(**device);
    request.discType = arguments.discType.value_or(settings.discType);
    fillFromSettings(request, settings, context.dataFolder);
    // The range check runs after fillFromSettings but before copies, verify, index and notes are
    // copied from the arguments.
    if (const auto outside = settingOutsideRange(request)) {
        return makeError(fillPlaceholders(context.text("Archive.stSettingOutOfRange"),
                                          settingRangeArguments(*outside)),
                         kExitFailed);
    }
    request.copies = arguments.copies;
    request.verify = arguments.verify;
    request.writeIndex = arguments.writeIndex;
    request.noteLines = arguments.noteLines;
    return request;
}

// Counts the sources as the archive screen does, so the planner's count agrees.
Result<void> countSources(ArchiveJobRequest& request) {
    CountLimits limits;
    // With splitting off, each single file must fit on one disc, so the limit is the disc size in
    // bytes. With splitting on, no such limit is set.
    if (!request.splitFunction) {
        limits.largestWholeFile = static_cast<std::uint64_t>(request.discSizeMb) * kMegabyteBytes;
    }
    // This flag is never set, so the count cannot be cancelled.
    const std::atomic<bool> never{false};
    const SourceCounter counter(limits, never);
    const SelectionCount counted = countSelection(request.sources, counter, never);
    if (const auto& unreadable = counted.totals.unreadable) {
        return makeError(unreadable->path + ": the folder cannot be listed: " + unreadable->reason,
                         kExitFailed);
    }
    if (counted.totals.fileTooLarge) {
        return makeError(
            "a file is larger than one disc and splitting is off "
            "([Burn] SplitFunction in Setting.ini)",
            kExitFailed);
    }
    // Sources holding no file at all are a failure, not an empty job.
    if (counted.totals.files == 0) {
        return makeError("the sources hold no file to archive", kExitFailed);
    }
    request.fileCount = counted.totals.files;
    request.totalBytes = counted.totals.bytes;
    // The disc estimate comes from the same sizeFigures calculation, fed the counted bytes and the
    // disc size in MB.
    request.estimatedDiscs = static_cast<int>(
        sizeFigures(counted.totals.bytes, static_cast<std::uint64_t>(request.discSizeMb)).discs);
    return {};
}

// Ended at once: this job's kept database, if written already, is recorded as
// failed; the disc being written has no disc row and is lost.
void recordEndedAtOnce(const ArchiveJob& job) {
    const std::filesystem::path database = job.keptDatabase();
    if (database.empty()) {
        return;
    }
    // The job id passed is the database's file name without its extension, and the result recorded
    // is F.
    if (auto updated = updateJobResult(database, "F", database.stem().string()); !updated) {
        WriteLog("The job result could not be recorded: %s", updated.error().message.c_str());
    }
}

int reportOutcome(const ArchiveOutcome& outcome, const JobSession& session, ConsoleOutput& output) {
    // The session turns success into the exit status. The end record carries S or F and the
    // outcome's counts.
    const int status = session.exitStatus(outcome.succeeded);
    output.end(outcome.succeeded ? "S" : "F", status,
               {{"job", QString::fromStdString(outcome.jobId)},
                {"discs", outcome.discCount},
                {"copies", outcome.copies},
                {"written", outcome.finished},
                {"failed", outcome.failed},
                {"ended", outcome.abortRequested},
                {"database", QString::fromStdString(outcome.keptDatabase.string())}});
    return status;
}

}  // namespace

int runArchive(const ArchiveArguments& arguments, ConsoleContext& context) {
    // Counting runs only on a request that was built. Its error replaces the request, so both
    // kinds of failure end in the one report below.
    auto request = buildRequest(arguments, context);
    if (request) {
        if (auto counted = countSources(*request); !counted) {
            request = counted.error();
        }
    }
    if (!request) {
        context.output.error("archive: " + request.error().message);
        // Usage errors keep status kExitUsage; every other error becomes kExitFailed.
        return request.error().code == kExitUsage ? kExitUsage : kExitFailed;
    }
    auto session = JobSession::open(context, "archive");
    if (!session) {
        context.output.error("archive: " + session.error().message);
        return kExitFailed;
    }
    JobSession& s = **session;
    AutoloaderCommands commands;
    SettingsFileSerials serials(context.settings);
    ImageAwareDriveOps drives(context.drives);
    // The job's end callback finishes the session, and text lookups go through the console's
    // language.
    ArchiveJob job(ArchiveJobPorts{s.ui(), s.ui(), context.launcher, s.clock(), drives, serials,
                                   commands,
                                   [&context](std::string_view key) { return context.text(key); },
                                   [&s](const ArchiveOutcome&) { s.finish(); }});
    // Only reports from these two tools are routed to the job, and every message is answered as
    // taken.
    static constexpr std::array kReporters{Tool::Tallyman, Tool::Kilnwrite};
    s.window().setCopyDataReceiver([&](const bus::Message& message) {
        const RoutedReport routed = routeReport(message, commands, kReporters);
        if (const auto* report = std::get_if<AutoloaderReport>(&routed)) {
            job.autoloaderReport(*report);
        } else if (const auto* report = std::get_if<ToolReport>(&routed)) {
            job.toolReport(*report);
        }
        return kReportTaken;
    });
    s.window().mediaArrival().setCallback([&](const std::string& deviceId) {
        // Media arrivals reach the job only while the UI says it is watching for media.
        if (s.ui().watchingMedia()) {
            job.mediaArrived(deviceId);
        }
    });
    s.ui().setEndButton([&job] { job.endButtonClicked(); });
    std::optional<ImageWriter> images;
    if (isImageFolder(request->device->drive)) {
        // Retries per disc apply only when the on-error setting is Retry; otherwise a failed image
        // is not retried.
        const int retries = context.common.onError == OnError::Retry ? kRetriesPerDisc : 0;
        images.emplace(imageDevicePath(request->device->drive), retries);
        job.setWriterTarget([&images](const std::string& discTitle, int copy) {
            return images->target(discTitle, copy);
        });
        s.ui().setDiscFeeder([] { return true; });  // every copy goes to a fresh file
    }
    // A hard stop records the job as failed in its kept database, if one exists.
    s.setHardStop([&] { recordEndedAtOnce(job); });
    const JobWindow window{s.window().title(), s.window().handle()};
    // The job starts inside the session's run; its outcome is read only after run returns.
    s.run([&] { job.start(*request, window); });
    return reportOutcome(job.outcome(), s, context.output);
}

}  // namespace lodestack::console
