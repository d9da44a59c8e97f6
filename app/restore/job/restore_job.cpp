/*
 * Drives a restore job one disc at a time. start resets the state, asks for an index disc in index
 * mode, claims a job folder, writes the restore description, then calls nextDisc. nextDisc sends
 * autoloader commands through m_traybot or starts unspool for a hand-fed drive. Each disc ends in
 * endOfDisc or failDisc, then disposeOfDisc and afterDisc, which ask for the next disc or finish
 * the job. Prompts are modal questions through m_ports.ui, and a disc arriving in the job's
 * hand-fed drive accepts the open prompt. Run ids keep exits of earlier unspool runs from acting.
 */
#include "app/restore/job/restore_job.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>

#include "app/core/jobs/job_claim.h"
#include "app/core/language/numbers.h"
#include "app/core/language/placeholders.h"
#include "app/restore/job/restore_description.h"
#include "app/restore/job/restore_job_detail.h"
#include "app/restore/job/restore_texts.h"

namespace lodestack::corvath {

using namespace restore_detail;

namespace {

struct PromptInfo {
    std::string_view dialog;
    int id;
};

// By RestoreJob::Prompt; the id says which prompt the disc-arrival handler closes.
constexpr std::array<PromptInfo, 9> kPrompts{{
    {"TfrmDetectIndexInsert", 1},
    {"TfrmDetectIndexFound", 2},
    {"TfrmIndexInsertDisc", 3},
    {"TfrmIndexNoReadDisc", 4},
    {"TfrmIndexNoIndex", 5},
    {"TfrmIndexCopyError", 6},
    {"TfrmIndexPutDisc", 7},
    {"TfrmPutDisc", 8},
    {"TfrmInsertOtherDisc", 9},
}};

constexpr std::string_view kSureEndWork = "TfrmSureEndWork";

// Gives local time as year-month-day hour:minute:second, followed by two spaces before the memo
// text.
std::string memoStamp(std::chrono::system_clock::time_point now) {
    const std::time_t time = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&time, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%4d-%02d-%02d %02d:%02d:%02d  ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return stamp;
}

// "9 (SIGKILL)"
std::string signalName(int number) {
    // sigabbrev_np returns null for an unknown number, and then only the number is shown.
    const char* name = sigabbrev_np(number);
    return std::to_string(number) + (name ? " (SIG" + std::string(name) + ")" : std::string());
}

// Fourteen digits of local time; together with "-Restore" they name the job folder.
std::string jobStamp(std::chrono::system_clock::time_point now) {
    const std::time_t time = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&time, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    return stamp;
}

}  // namespace

// m_traybot is built from the launcher and clock inside m_ports after m_ports has been moved in.
// This works only while m_ports is declared before m_traybot.
RestoreJob::RestoreJob(RestorePorts ports)
    : m_ports(std::move(ports)), m_traybot(m_ports.launcher, m_ports.clock, m_commands, *this) {}

RestoreJob::~RestoreJob() {
    // Pending timers are cancelled so that no callback reaches a destroyed job.
    for (auto timer : m_timers) {
        m_ports.clock.cancel(timer);
    }
}

void RestoreJob::log(const std::string& line) {
    if (m_ports.log) {
        m_ports.log(line);
    }
}

void RestoreJob::memo(std::string_view key, const std::vector<std::string>& arguments) {
    const std::string text = m_ports.text(key);
    // Placeholders are filled only when arguments are given; otherwise the text is shown exactly
    // as loaded.
    memoText(arguments.empty() ? text : fillPlaceholders(text, arguments));
}

void RestoreJob::memoText(const std::string& text) {
    m_ports.ui.memo(memoStamp(m_ports.clock.now()) + text);
}

// --- Job start, abort and finish ---------------------------------------------

void RestoreJob::resetJob(const RestoreJobOptions& options, const TDeviceInfo& device) {
    m_device = device;
    m_summary = RestoreSummary{};
    m_summary.options = options;
    // Each job gets a fresh summary, with its start time taken from the injected clock.
    m_summary.startTime = std::chrono::system_clock::to_time_t(m_ports.clock.now());
    m_trayFailureLogged = false;
    m_reportedRestorePath.clear();
    m_traybot.setAutoloader(m_ports.host.windowHandle(), device.robotId);
}

bool RestoreJob::start(const RestoreJobOptions& options, const TDeviceInfo& device) {
    resetJob(options, device);
    if (indexMode()) {
        // For a hand-fed drive, the arrival callback is set and the tray opened before the index
        // prompt. A refusal returns before any folder is claimed.
        if (!autoloader()) {
            m_ports.host.setMediaArrivalCallback(
                [this](const std::string& deviceId) { onDiscArrival(deviceId); });
            openTray();
        }
        if (!askPrompt(Prompt::DetectIndexInsert)) {
            m_ports.host.clearMediaArrivalCallback();
            return false;
        }
    }
    if (!claimWorkFolder()) {
        // Every early return clears the arrival callback, so no failed start leaves the host
        // calling into the job.
        m_ports.host.clearMediaArrivalCallback();
        return false;
    }
    auto description = writeRestoreDescription(m_summary.options);
    if (!description) {
        log("Cannot write the restore description: " + description.error().message);
        // Dropping the claimed folder when the description cannot be written.
        m_jobFolder.reset();
        m_ports.host.clearMediaArrivalCallback();
        return false;
    }
    m_running = true;
    m_commands.clear();
    m_robotInUse = false;
    m_abortRequested = false;
    m_ports.host.jobStateChanged(true);
    // In normal mode, the first unspool run adds --checkdisc; in index mode it does not.
    m_checkFirst = !indexMode();
    nextDisc();
    return true;
}

// The restore description and the segments of split files stay apart from those of
// any other job that runs at the same time.
bool RestoreJob::claimWorkFolder() {
    const auto root = m_summary.options.temporaryFolder;
    clearDeadJobs(root);
    auto folder = claimJobFolder(root, jobStamp(m_ports.clock.now()) + "-Restore");
    if (!folder) {
        log("Cannot claim a working folder: " + folder.error().message);
        return false;
    }
    m_jobFolder.emplace(std::move(*folder));
    // From here on, the description and the segments go into the claimed job folder rather than
    // the shared root.
    m_summary.options.temporaryFolder = m_jobFolder->path();
    return true;
}

bool RestoreJob::requestAbort() {
    // Only a flag is set. The current disc runs on, and afterDisc ends the job once the disc is
    // done.
    if (!m_running || m_ports.ui.ask("TfrmRestoreEndWork") != DialogAnswer::Yes) {
        return false;
    }
    log("User is preparing to abort restoring...");
    memo("Restore.stRestoreCancel");
    m_abortRequested = true;
    return true;
}

void RestoreJob::finish() {
    // m_running makes a second call do nothing.
    if (!m_running) {
        return;
    }
    m_running = false;
    m_traybot.stop();
    m_ports.host.jobStateChanged(false);
    m_jobFolder.reset();  // the description and every segment left with it
    m_summary.pendingDiscs.clear();
    m_summary.splitSegments.clear();
    m_summary.copyErrors.clear();
    m_summary.missingTargetDisks.clear();
}

// --- One disc after the other ------------------------------------------------

void RestoreJob::nextDisc() {
    if (autoloader()) {
        m_noDiscRetries = 0;
        // kUse is sent while m_robotInUse is false; later discs are loaded with kLoad.
        if (m_robotInUse) {
            memo("Restore.stLoadDisc");
            log("Trying to load disc by autoloader...");
            sendCommand(TraybotCommandKind::Primary, kLoad);
        } else {
            sendCommand(TraybotCommandKind::Primary, kUse);
        }
        return;
    }
    // m_okPressed for the last prompt is true only when the operator pressed OK; a prompt closed
    // by a disc arrival leaves the tray alone.
    if (m_okPressed[static_cast<std::size_t>(m_promptId)]) {
        closeTray();  // a disc that closed its own tray needs nothing more
    }
    m_ports.host.clearMediaArrivalCallback();
    runUnspool();
}

void RestoreJob::runUnspool() {
    const auto description = m_summary.options.temporaryFolder / kRestoreDescriptionName;
    std::string parameters = callerParameter(m_ports.host.windowCaption()) + " --source " +
                             quoteArgument(description.string()) + " --target " +
                             quoteArgument(m_discSource ? m_discSource() : m_device.drive);
    if (m_checkFirst) {
        log("Detecting disc...");
        parameters += " --checkdisc";
    }
    if (!m_summary.referenceIndex.empty()) {
        parameters += " --database " + quoteArgument(m_summary.referenceIndex);
        log("Comparing disc in database...");
    }
    // The id is raised before m_unspool is replaced, so exits of earlier runs carry older ids and
    // unspoolEnded ignores them.
    const auto runId = ++m_unspool.id;
    m_unspool = UnspoolRun{runId, false, false, {}};
    auto started = m_ports.launcher.start(
        Tool::Unspool, parameters,
        [this, runId](const launch::ChildExit& exit) { unspoolEnded(runId, exit); });
    if (!started) {
        log("unspool could not be started: " + started.error().message);
        // Marked as reported so a late exit callback for this id cannot fail the disc a second
        // time.
        m_unspool.finalReportSeen = true;
        failDisc(
            DiscOutcome::Unreadable,
            fillPlaceholders(m_ports.text("Restore.stToolNotStarted"), {started.error().message}),
            {});
    }
}

void RestoreJob::copyRun() {
    m_announceDisc = false;
    m_checkFirst = false;
    runUnspool();
    // copyRun skips the disc check for its own run and turns it back on for the next disc.
    m_checkFirst = true;
}

// A run that ended without its final report would leave the job waiting for ever:
// the disc fails, with the check that stopped the run or how the program ended.
void RestoreJob::unspoolEnded(std::uint64_t runId, const launch::ChildExit& exit) {
    // Ignored after the job ends, for an older run, or once the final report for this run was
    // handled.
    if (!m_running || runId != m_unspool.id || m_unspool.finalReportSeen) {
        return;
    }
    m_unspool.finalReportSeen = true;
    // For a signaled exit, exitCode carries the signal number.
    const std::string how = exit.signaled ? fillPlaceholders(m_ports.text("Restore.stBySignal"),
                                                             {signalName(exit.exitCode)})
                                          : fillPlaceholders(m_ports.text("Restore.stByExitStatus"),
                                                             {std::to_string(exit.exitCode)});
    log("unspool ended without a final report (" + how + ")" +
        (m_unspool.failedCheck.empty() ? "" : " after the error " + m_unspool.failedCheck) +
        "; the disc failed.");
    const std::string summary =
        m_unspool.failedCheck.empty()
            ? fillPlaceholders(m_ports.text("Restore.stToolStopped"), {how})
            : fillPlaceholders(m_ports.text("Restore.stToolFailedCheck"), {m_unspool.failedCheck});
    failDisc(DiscOutcome::Unreadable, summary, {});
}

void RestoreJob::failDisc(DiscOutcome outcome, const std::string& summary,
                          const std::string& cause) {
    m_announceDisc = true;
    memoText(summary);
    if (!cause.empty()) {
        memo("Restore.stErrCause", {cause});
    }
    // NoDisc is not counted as a failed disc. The title is recorded only when the run reported a
    // label.
    if (outcome != DiscOutcome::NoDisc) {
        ++m_summary.discsFailed;
        m_summary.failedDiscs.push_back(
            {m_unspool.labelled ? m_discTitle : std::string(), cause.empty() ? summary : cause});
    }
    disposeOfDisc(outcome);
}

void RestoreJob::endOfDisc() {
    m_announceDisc = true;
    if (!m_unspool.failedCheck.empty()) {
        // The run went on to its end after a failed check (a disc-title folder that cannot
        // be made): the disc's files did not come back.
        m_discHasErrors = true;
        memo("Restore.stErrCause", {m_unspool.failedCheck});
        m_summary.failedDiscs.push_back({m_discTitle, m_unspool.failedCheck});
    }
    if (m_discHasErrors) {
        memo("Restore.stErrCopyFile");
    }
    if (indexMode()) {
        sendDiscStatus(m_discHasErrors);
    }
    const std::string size =
        groupDigits(megabytesRoundedUp(static_cast<std::uint64_t>(m_discSize)));
    const std::string sizeLine =
        "File size: " + size + " MB ( " + groupDigits(m_discFileCount) + " files )";
    if (m_discHasErrors) {
        if (!indexMode()) {
            log("Disc restored but some files missing.");
            log("DIsc title: " + m_discTitle);
            log(sizeLine);
        }
        ++m_summary.discsFailed;
        disposeOfDisc(DiscOutcome::RestoredWithErrors);
        return;
    }
    if (!indexMode()) {
        log("Disc restored successfully.");
        log("DIsc title: " + m_discTitle);
        log(sizeLine);
    }
    memo("Restore.stCopyFinish");
    ++m_summary.discsRestored;
    disposeOfDisc(DiscOutcome::Restored);
}

void RestoreJob::sendDiscStatus(bool withErrors) {
    // Uses the last three characters of the title, or the whole title when it is shorter. For a
    // title ending in "012", those three characters are what number<int> reads.
    const std::string_view digits =
        std::string_view(m_discTitle).substr(m_discTitle.size() >= 3 ? m_discTitle.size() - 3 : 0);
    m_ports.discList.sendStatus(number<int>(digits), m_discTitle,
                                m_ports.text(withErrors ? "Error" : "Finish"));
}

void RestoreJob::disposeOfDisc(DiscOutcome outcome) {
    if (autoloader()) {
        // Restored discs are unloaded and every other outcome is rejected. afterDisc is not called
        // on this path.
        if (outcome == DiscOutcome::Restored) {
            memo("Restore.stDiscToOK");
            sendCommand(TraybotCommandKind::Primary, kUnload);
        } else {
            memo("Restore.stDiscToBad");
            sendCommand(TraybotCommandKind::Primary, kReject);
        }
        return;
    }
    openTray();
    afterDisc(outcome);
}

bool RestoreJob::jobComplete() const {
    // True only in index mode, once the reference index is known and neither pending discs nor
    // copy errors remain.
    return indexMode() && !m_summary.referenceIndex.empty() && m_summary.pendingDiscs.empty() &&
           m_summary.copyErrors.empty();
}

void RestoreJob::afterDisc(DiscOutcome outcome) {
    if (m_abortRequested || jobComplete()) {
        finishJob();
        return;
    }
    const auto prompt = nextDiscPrompt(outcome);
    if (!prompt) {
        nextDisc();  // an autoloader goes on at once
        return;
    }
    // The prompt repeats until it gets a positive answer or the operator confirms the end. A
    // confirmed end sets the abort flag, so the recursive call goes straight to finishJob.
    while (true) {
        if (askPrompt(*prompt)) {
            nextDisc();
            return;
        }
        if (confirmEnd()) {
            afterDisc(DiscOutcome::Ending);
            return;
        }
    }
}

void RestoreJob::finishJob() {
    // In index mode, the end memo appears only when the job is complete.
    if (jobComplete() || !indexMode()) {
        memo("Restore.stRestoreEnd");
    }
    m_ports.host.clearMediaArrivalCallback();
    m_ports.discList.close();
    // With the robot in use, it is released first, and the result is not shown here.
    if (autoloader() && m_robotInUse) {
        sendCommand(TraybotCommandKind::Primary, kRelease);  // the result follows its DONE
        return;
    }
    m_ports.host.showResultLater();
}

std::optional<RestoreJob::Prompt> RestoreJob::nextDiscPrompt(DiscOutcome outcome) {
    // Index mode without a reference index always asks for the index disc, even with an
    // autoloader.
    if (indexMode() && m_summary.referenceIndex.empty()) {
        return Prompt::DetectIndexFound;  // with an autoloader too
    }
    if (autoloader()) {
        return std::nullopt;
    }
    if (!indexMode()) {
        switch (outcome) {
            case DiscOutcome::Unreadable:
                return Prompt::IndexNoReadDisc;
            case DiscOutcome::RestoredWithErrors:
                return Prompt::IndexCopyError;
            case DiscOutcome::NoDisc:
                return Prompt::PutDisc;
            default:
                return Prompt::InsertOtherDisc;
        }
    }
    switch (outcome) {
        case DiscOutcome::Unreadable:
            return Prompt::IndexNoReadDisc;
        case DiscOutcome::NoIndex:
            return Prompt::IndexNoIndex;
        case DiscOutcome::RestoredWithErrors:
            return Prompt::IndexCopyError;
        case DiscOutcome::NoDisc:
            return Prompt::IndexPutDisc;
        default:
            return Prompt::IndexInsertDisc;
    }
}

// Shows a disc prompt; true for its positive answer, also when a disc arriving
// in a hand-fed drive closed it.
bool RestoreJob::askPrompt(Prompt prompt) {
    const auto& info = kPrompts[static_cast<std::size_t>(prompt)];
    const bool handFed = !autoloader();
    if (handFed) {
        // m_promptId is set only for a hand-fed drive; nextDisc reads it to decide whether to
        // close the tray.
        m_promptId = info.id;
        m_ports.host.setMediaArrivalCallback(
            [this](const std::string& deviceId) { onDiscArrival(deviceId); });
    }
    m_okPressed[static_cast<std::size_t>(info.id)] = false;
    m_closedByArrival = false;
    // m_promptOpen is true only while the modal question runs, so onDiscArrival acts only then.
    m_promptOpen = true;
    const DialogAnswer answer = m_ports.ui.ask(info.dialog);
    m_promptOpen = false;
    const bool accepted = positive(answer);
    // A prompt accepted by a disc arrival still returns true but leaves m_okPressed false.
    m_okPressed[static_cast<std::size_t>(info.id)] = accepted && !m_closedByArrival;
    return accepted;
}

bool RestoreJob::confirmEnd() {
    if (m_ports.ui.ask(kSureEndWork) != DialogAnswer::Yes) {
        return false;
    }
    m_abortRequested = true;
    return true;
}

void RestoreJob::onDiscArrival(const std::string& deviceId) {
    // Ignores other drives, arrivals with no prompt open, and a second arrival for a prompt
    // already closed.
    if (deviceId != m_device.drive || !m_promptOpen || m_closedByArrival) {
        return;
    }
    m_closedByArrival = true;
    m_ports.ui.acceptOpenPrompt();
}

}  // namespace lodestack::corvath
