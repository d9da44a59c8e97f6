/*
 * Runs a restore from the command line. The device, the job options and, for an image device, an
 * image feed are all worked out before anything opens, and the first of their errors ends the run
 * with status 2 or 1. A JobSession then gives the RestoreJob its UI, clock and window: the
 * window's copy-data messages go to job.receive and the end button to requestAbort. For images,
 * the feed gives the path of the disc in the drive and puts in a new image at each disc prompt.
 * The job starts inside the session's loop, which runs until the host's showResultLater calls
 * finish; the summary is then printed and the exit status chosen.
 */
#include "console/restore_command.h"

#include <unistd.h>

#include <QJsonObject>

#include "app/core/log/log_writer.h"
#include "app/restore/job/restore_job.h"
#include "app/restore/job/restore_report.h"
#include "console/image_device.h"
#include "console/image_discs.h"
#include "discfs/disc_file_system.h"

namespace lodestack::console {

namespace {

using namespace corvath;

// The restore screen's main window and screen, as far as the driver needs them.
class ConsoleRestoreHost : public RestoreHost {
public:
    ConsoleRestoreHost(JobSession& session) : m_session(session) {}
    bus::Handle windowHandle() const override { return m_session.window().handle(); }
    std::string windowCaption() const override { return m_session.window().title(); }
    // Quitting the session's loop here is what lets runRestore go on past s.run to report the
    // outcome.
    void showResultLater() override { m_session.finish(); }
    // Media arrivals seen by the console window reach the driver through this callback until it is
    // cleared.
    void setMediaArrivalCallback(MediaArrivalCallback callback) override {
        m_session.window().mediaArrival().setCallback(std::move(callback));
    }
    void clearMediaArrivalCallback() override { m_session.window().mediaArrival().clearCallback(); }
    // The console shows no job state, so changes are ignored.
    void jobStateChanged(bool) override {}

private:
    JobSession& m_session;
};

// Each disc's state as a line instead of the disc list window.
class PrintedDiscList : public DiscListWindow {
public:
    explicit PrintedDiscList(ConsoleOutput& output) : m_output(output) {}
    // There is no window to open, so this always succeeds.
    bool open() override { return true; }
    // Each status becomes one "disc" event: JSON gets number, title and status fields, a terminal
    // gets a line such as "Disc 2 Fotos: restored".
    void sendStatus(int number, const std::string& title, const std::string& status) override {
        m_output.event("disc",
                       {{"number", number},
                        {"title", QString::fromStdString(title)},
                        {"status", QString::fromStdString(status)}},
                       "Disc " + std::to_string(number) + " " + title + ": " + status);
    }
    void close() override {}

private:
    ConsoleOutput& m_output;
};

// Command-line values win over Setting.ini: the conflict rule falls back to the saved restore
// options only when --on-conflict was not given. Example: "--to x" with x missing gives a usage
// error with status 2.
Result<RestoreJobOptions> jobOptions(const RestoreArguments& arguments,
                                     const ConsoleContext& context) {
    const RestoreOptions saved = context.settings.loadRestoreOptions();
    RestoreJobOptions options;
    options.mode = arguments.mode;
    options.discTitleFolder = arguments.perDiscFolder;
    options.fileSetting = arguments.onConflict.value_or(saved.fileSetting);
    options.temporaryFolder = context.settings.temporaryFolder();
    if (arguments.mode == RestoreMode::SpecialPath) {
        std::error_code ec;
        const auto folder = std::filesystem::absolute(arguments.destination, ec);
        // is_directory with an error code returns false on failure too, so a missing path and an
        // unreadable one give the same message.
        if (ec || !std::filesystem::is_directory(folder, ec)) {
            return makeError("--to: " + arguments.destination + ": no such folder", kExitUsage);
        }
        options.destination = folder.lexically_normal().string();
    }
    return options;
}

// Ending at a prompt for the next disc is how a hand-fed job in path mode ends;
// what was not restored shows in the summary, so the end alone is no failure.
bool everyFileRestored(const RestoreSummary& summary) {
    // Example: 3 discs restored, none failed, but one copy error gives false, so status 1, or 130
    // after Ctrl-C; with zero discs restored the restore is never complete.
    return summary.discsRestored > 0 && summary.discsFailed == 0 && summary.copyErrors.empty() &&
           summary.splitSegments.empty() && summary.pendingDiscs.empty() &&
           summary.missingTargetDisks.empty();
}

// Prints every report line as a "report" event, then the end record with "S" or "F", the session's
// status and the counts, and returns that status.
int reportOutcome(const RestoreJob& job, const JobSession& session, const ConsoleContext& context) {
    const RestoreSummary& summary = job.summary();
    const TextLookup text = [&context](std::string_view key) { return context.text(key); };
    for (const auto& line : restoreReportLines(summary, text)) {
        context.output.event("report", {{"text", QString::fromStdString(line)}}, line);
    }
    const bool complete = everyFileRestored(summary);
    const int status = session.exitStatus(complete);
    context.output.end(complete ? "S" : "F", status,
                       {{"discs", summary.discsRestored},
                        {"failedDiscs", summary.discsFailed},
                        {"files", static_cast<qint64>(summary.filesRestored)},
                        {"bytes", static_cast<qint64>(summary.bytesRestored)},
                        {"copyErrors", static_cast<int>(summary.copyErrors.size())},
                        {"ended", job.abortRequested()}});
    return status;
}

// The images of an image device, fed one per disc prompt; none for a drive.
Result<std::unique_ptr<ImageFeed>> imageFeed(const Result<DeviceRecord>& device,
                                             const ConsoleContext& context) {
    // A device that was not found yields an empty feed, not an error, so runRestore reports the
    // device's own error first.
    if (!device || !isImageDevice((*device)->drive)) {
        return std::unique_ptr<ImageFeed>();
    }
    const std::string& drive = (*device)->drive;
    // The process id in the link's name gives two restores running at once different drive paths
    // in the temporary folder.
    const auto link =
        context.settings.temporaryFolder() / ("image-drive-" + std::to_string(::getpid()) + ".img");
    auto feed = ImageFeed::open(imageDevicePath(drive), isImageFolder(drive), link);
    if (!feed) {
        // A folder without images is bad usage; a drive link the data folder cannot
        // hold (an errno) is a failure of the job.
        return makeError("--device: " + feed.error().message,
                         feed.error().code != 0 ? kExitFailed : kExitUsage);
    }
    return feed;
}

}  // namespace

int runRestore(const RestoreArguments& arguments, ConsoleContext& context) {
    auto device = findDevice(arguments.device, context.deviceLookup());
    auto options = jobOptions(arguments, context);
    auto images = imageFeed(device, context);
    // Checked in this order, so a device error shows even when the options are bad too; only an
    // error code of kExitUsage keeps status 2, and any other code becomes 1.
    const Error* failure = !device    ? &device.error()
                           : !options ? &options.error()
                           : !images  ? &images.error()
                                      : nullptr;
    if (failure) {
        context.output.error("restore: " + failure->message);
        return failure->code == kExitUsage ? kExitUsage : kExitFailed;
    }
    auto session = JobSession::open(context, "restore");
    if (!session) {
        context.output.error("restore: " + session.error().message);
        return kExitFailed;
    }
    JobSession& s = **session;
    ConsoleRestoreHost host(s);
    PrintedDiscList discList(context.output);
    InlineRetryRunner retry(discfs::openDisc);
    ImageAwareDriveOps drives(context.drives);
    // The job keeps these locals by reference; they are declared before it in the same scope, so
    // they are destroyed after it.
    RestoreJob job({s.ui(), context.launcher, s.clock(), drives, host, discList, retry,
                    [&context](std::string_view key) { return context.text(key); },
                    [](const std::string& line) { WriteLog("%s", line.c_str()); }});
    s.window().setCopyDataReceiver(
        [&job](const bus::Message& message) { return job.receive(message); });
    s.ui().setEndButton([&job] { job.requestAbort(); });
    // images holds a null pointer for a drive, so these hooks are set only for an image device;
    // the feed it owns lives until runRestore returns.
    if (ImageFeed* feed = images->get()) {
        job.setDiscSource([feed] { return feed->current(); });
        s.ui().setDiscFeeder([feed] { return feed->insertNext(); });
    }
    bool started = false;
    // When start fails, the loop is quit here so that run returns and the failure can be reported.
    s.run([&] {
        started = job.start(*options, **device);
        if (!started) {
            s.finish();
        }
    });
    if (!started) {
        context.output.error("restore: the job did not start");
        return kExitFailed;
    }
    // reportOutcome reads job.summary and abortRequested, so it runs before job.finish.
    const int status = reportOutcome(job, s, context);
    job.finish();
    return status;
}

}  // namespace lodestack::console
