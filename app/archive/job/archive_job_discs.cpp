// Every copy of every disc: next disc (autoloader load or the manual prompt), the
// writer and its reports, disposing of the disc, after a disc.
#include "app/archive/job/archive_job_machine.h"
#include "app/archive/job/disc_serial.h"
#include "app/archive/job/job_texts.h"
#include "app/archive/job/kept_database.h"
#include "app/core/language/numbers.h"
#include "app/core/log/log_writer.h"
#include "platform/drives/drive_ops.h"
#include "platform/text/text.h"

namespace lodestack::corvath {

namespace {

// Reseats per load: with an autoloader, a disc gets up to 1 + 3 = 4 writer starts before a new
// load is asked for.
constexpr int kNoDiscReseats = 3;
// mediaArrived closes the prompt by this same name.
constexpr std::string_view kInsertPrompt = "TfrmWarnInsertDisc";

}  // namespace

void ArchiveJobMachine::nextDisc() {
    status("Archive.stBSSLoading");
    // The serial is read before the counter advances, which happens after the load's DONE on an
    // autoloader or at the writer's "Burning" start by hand, so this disc carries the value from
    // before the advance.
    m_discSerial = discSerial(m_ports.serials.current());
    if (isAutoloader()) {
        // Each load starts with a fresh count of reseats.
        m_noDiscRetries = 0;
        if (m_robotInUse) {
            m_phase = Phase::Loading;
            sendPrimary(actions::kLoad);
            WriteLog("Trying to load disc by autoloader...");
        } else {
            // The robot is claimed once per job; its DONE sets m_robotInUse in primaryDone and
            // calls back here, and that call sends the load.
            m_phase = Phase::Claiming;
            sendPrimary(actions::kUse);
        }
        return;
    }
    askForDiscByHand();
}

// The prompt is closed by the operator's OK or by a disc arriving in the drive;
// Cancel asks whether to end the job, and shows the prompt again when not.
void ArchiveJobMachine::askForDiscByHand() {
    m_phase = Phase::AwaitingDisc;
    m_ports.view.watchMediaArrival(true);
    // A tray that will not open is only logged; the operator can still insert the disc.
    if (auto opened = m_ports.drives.openTray(drive()); !opened) {
        WriteLog("The tray of %s could not be opened: %s", drive().c_str(),
                 opened.error().message.c_str());
    }
    for (;;) {
        // Both flags are set before ask(), which blocks, because mediaArrived can arrive during it
        // and close the prompt.
        m_promptOpen = true;
        m_promptClosedByMedia = false;
        WriteLog("Waiting to insert disc manually...");
        const DialogAnswer answer = m_ports.ui.ask(kInsertPrompt, serialArguments());
        m_promptOpen = false;
        if (answer == DialogAnswer::Ok) {
            // A disc that closed the prompt by arriving is already in a closed drive; after the
            // operator's OK the tray is closed here.
            if (!m_promptClosedByMedia) {
                (void)m_ports.drives.closeTray(drive());  // the disc may already be in
            }
            m_ports.view.watchMediaArrival(false);
            writeDisc();
            return;
        }
        // Ending here calls afterDisc directly, so no failed attempt is counted.
        if (m_ports.ui.ask("TfrmWarnEndWork") == DialogAnswer::Ok) {
            m_ports.view.watchMediaArrival(false);
            m_abortRequested = true;
            afterDisc(false);
            return;
        }
    }
}

void ArchiveJobMachine::mediaArrived(const std::string& deviceId) {
    // Only the first arrival in this job's drive while the prompt is open counts; other drives and
    // repeated arrivals are ignored.
    if (m_promptOpen && !m_promptClosedByMedia && deviceId == drive()) {
        m_promptClosedByMedia = true;
        m_ports.view.closeDialog(kInsertPrompt, DialogAnswer::Ok);
    }
}

void ArchiveJobMachine::writeDisc() {
    m_phase = Phase::Writing;
    status("Archive.stBSSBurning");
    // The attempt number tags this writer run; exit notices and deferred ends carrying an older
    // number are dropped.
    const std::uint64_t attempt = ++m_writerAttempt;
    m_writerAnswered = false;
    // Cleared so that a copy without a "Hashes" report is not checked against the previous copy's
    // file.
    m_hashesFile.clear();
    const auto target = writerTarget();
    if (!target) {
        endWithoutWriter(attempt, "No target for the writer: " + target.error().message,
                         target.error().message);
        return;
    }
    const std::string parameters =
        callerParameter(m_window.title) + " --source " +
        quoteArgument(m_jobFiles.at(static_cast<std::size_t>(m_currentDisc))) + " --target " +
        quoteArgument(*target) + " --endtrayopen true";
    // The exit callback carries the attempt number, so the exit of an earlier run cannot fail a
    // later one.
    auto started = m_ports.launcher.start(
        Tool::Kilnwrite, parameters,
        [this, attempt](const launch::ChildExit& exit) { writerExited(attempt, exit); });
    WriteLog("Detecting disc...");
    if (!started) {
        // A writer that cannot start ends the job the same way as a missing target; the memo shows
        // "-" in place of an exit status.
        endWithoutWriter(attempt, "kilnwrite could not be started",
                         format("Archive.stWriterEnded", {"-"}));
    }
}

// Without a target function every copy goes to the drive; otherwise the function gets the disc
// title and the copy number.
Result<std::string> ArchiveJobMachine::writerTarget() const {
    if (!m_writerTarget) {
        return drive();
    }
    return m_writerTarget(discTitle(), m_currentCopy);
}

// No writer can run: every further disc would fail the same way. The job ends once
// the call that asked for the disc has returned.
void ArchiveJobMachine::endWithoutWriter(std::uint64_t attempt, const std::string& logLine,
                                         const std::string& memoLine) {
    // A zero delay runs the end after the chain that asked for the disc has returned; the check
    // drops it when another attempt has started or the phase has moved on.
    m_ports.clock.after(std::chrono::milliseconds(0), [this, attempt, logLine, memoLine] {
        if (attempt == m_writerAttempt && m_phase == Phase::Writing) {
            WriteLog("%s; the job ends.", logLine.c_str());
            memoText(memoLine);
            m_abortRequested = true;
            // Marked answered so the writer's own exit notice is not counted as a second failure.
            m_writerAnswered = true;
            dispose(false);
        }
    });
}

// Items not listed are ignored. "OK" and "Error" mark the attempt answered before they are
// handled, which keeps writerExited from failing it again.
void ArchiveJobMachine::writerReport(const ToolReport& report) {
    if (report.item == "Start") {
        writerStarted(report);
    } else if (report.item == "Progress") {
        writerProgress(report);
    } else if (report.item == "OK") {
        m_writerAnswered = true;
        writerSucceeded();
    } else if (report.item == "Hashes") {
        m_hashesFile = report.value;
        // Every hashes file of the job is also collected, for the cleanup at its end.
        m_hashFiles.push_back(report.value);
    } else if (report.item == "DiscType") {
        // A value that does not parse as a number logs as 0 MB.
        WriteLog("%s, %s MB", report.key.c_str(),
                 groupDigits(std::strtoll(report.value.c_str(), nullptr, 10)).c_str());
        memo("Archive.stDetectDisc");
    } else if (report.item == "Error") {
        m_writerAnswered = true;
        writerFailed(report);
    }
}

void ArchiveJobMachine::writerStarted(const ToolReport& report) {
    if (report.key == "Burning") {
        WriteLog("Start to burning disc: %s", report.value.c_str());
        if (!isAutoloader()) {
            // By hand the counter advances on every "Burning" start, retries included; with an
            // autoloader it advanced after the load.
            advanceSerialCounter();
        }
        memo("Archive.stStartBurn", {m_stamp, m_request.jobName, threeDigits(m_currentDisc)});
    } else if (report.key == "Verifying") {
        WriteLog("Start to verifying disc: %s", report.value.c_str());
        status("Archive.stBSSVerifying");
        memo("Archive.stVerifying");
    }
    // Each pass, burning and then verifying, restarts the gauge and the time estimate.
    m_ports.ui.progress(0);
    m_pass.start(m_ports.clock.now());
    m_ports.view.showTimeLeft("");
}

void ArchiveJobMachine::writerProgress(const ToolReport& report) {
    const int percent = std::atoi(report.value.c_str());
    m_ports.ui.progress(percent);
    // Until an estimate is available, the time left stays blank.
    if (const auto left = m_pass.timeLeft(percent, m_ports.clock.now())) {
        m_ports.view.showTimeLeft(format("Archive.stTimeLeft", {shortDuration(*left)}));
    }
}

void ArchiveJobMachine::writerSucceeded() {
    // The copy is checked against the first good copy before it is counted, so a changed source
    // fails this copy and ends the job.
    if (const auto changed = fileChangedSinceFirstCopy()) {
        copiesDiffer(*changed);
        return;
    }
    if (m_request.verify) {
        memo("Archive.stVerifyOK");
        WriteLog("Verifying successful.");
    }
    memo("Archive.stBurnSuccess");
    WriteLog("Burning disc successful.");
    hideGauge();
    dispose(true);
}

// The hashes of the copy just written, against the disc's first good copy. Hashes that
// cannot be read leave the disc good (it was verified) but unrecorded, as a disc row
// that cannot be written does.
std::optional<std::string> ArchiveJobMachine::fileChangedSinceFirstCopy() {
    // Hashes taken by an earlier copy and not kept are dropped first.
    m_copyHashes.dropTaken();
    // Without a "Hashes" report there is nothing to compare, and the copy counts as unchanged.
    if (m_hashesFile.empty()) {
        return std::nullopt;
    }
    if (auto taken = m_copyHashes.take(m_hashesFile, m_currentDisc); !taken) {
        WriteLog("The checksums of disc %s cannot be read: %s", threeDigits(m_currentDisc).c_str(),
                 taken.error().message.c_str());
        return std::nullopt;
    }
    return m_copyHashes.changedFile();
}

// Another disc cannot help: the source now differs from what the first copy holds, so
// every further copy would differ as well.
void ArchiveJobMachine::copiesDiffer(const std::string& file) {
    // The escaped path is used both in the log and in the memo.
    const std::string shown = text::escapeLineSafePath(file);
    WriteLog(
        "Copy %d of disc %s differs from the first copy in %s: the file changed during the "
        "job. The job ends.",
        m_currentCopy, threeDigits(m_currentDisc).c_str(), shown.c_str());
    memo("Archive.stCopiesDiffer", {threeDigits(m_currentDisc), shown});
    // The abort makes the afterDisc that follows dispose end the job.
    m_abortRequested = true;
    hideGauge();
    dispose(false);
}

void ArchiveJobMachine::writerFailed(const ToolReport& report) {
    const std::string& word = report.value;
    // "No disc" is not counted as a failure: an autoloader reseats the same disc, up to
    // kNoDiscReseats times, and then loads again, while by hand the operator is asked again.
    if (word == "No disc") {
        WriteLog("Burning failure cause occurred error: No disc found.");
        if (isAutoloader() && m_noDiscRetries < kNoDiscReseats) {
            ++m_noDiscRetries;
            (void)m_ports.drives.openTray(drive());  // reseat the disc
            (void)m_ports.drives.closeTray(drive());
            writeDisc();
            return;
        }
        memo("Archive.stUnLoadDisc");
        hideGauge();
        nextDisc();
        return;
    }
    // An unusable disc is disposed of as failed, and the next attempt repeats the same copy.
    if (word == "Not blank" || word == "Disc type") {
        memo("Archive.stUnSourceDisc");
        WriteLog("Invalid disc inserted.");
        WriteLog("Burning failure cause occurred error: Inserted disc is invalid.");
        writerCause(report.value2);
    } else if (word == "System") {
        if (m_request.verify) {
            memo("Archive.stVerifyFailed");
            WriteLog("Failed verification...");
        }
        memo("Archive.stBurnFailed");
        WriteLog("Burning disc aborted.");
        writerCause(report.value2);
        // Keeps kilnwrite's recorder log at the end of the job.
        m_writeError = true;
    } else if (word == "Source") {
        // A source vanished or became unreadable since planning: no new disc can help.
        const std::string& file =
            report.value2.empty() ? m_jobFiles.at(m_currentDisc) : report.value2;
        WriteLog("A source file cannot be read any more: %s. The job ends.", file.c_str());
        memo("Archive.stSourceLost", {file});
        m_abortRequested = true;
    }
    hideGauge();
    dispose(false);
}

// The recorder's own words (a full disk, a source that changed size), which otherwise
// only its log holds.
void ArchiveJobMachine::writerCause(const std::string& cause) {
    // An empty cause adds nothing to the log or the memo.
    if (cause.empty()) {
        return;
    }
    WriteLog("The recorder says: %s", cause.c_str());
    memo("Archive.stWriterCause", {cause});
}

// The writer ended; without its "OK" or "Error" the disc counts as a failed write.
void ArchiveJobMachine::writerExited(std::uint64_t attempt, const launch::ChildExit& exit) {
    if (attempt != m_writerAttempt || m_writerAnswered || m_phase != Phase::Writing) {
        return;
    }
    // exitCode holds the signal number when the writer was signaled.
    const std::string how = exit.signaled ? "signal " + std::to_string(exit.exitCode)
                                          : "exit status " + std::to_string(exit.exitCode);
    WriteLog("kilnwrite ended without a result (%s).", how.c_str());
    memo("Archive.stWriterEnded", {how});
    m_writerAnswered = true;
    // Handled as a "System" error, so the recorder log is kept and the disc is disposed of as
    // failed.
    writerFailed(ToolReport{Tool::Kilnwrite, "", "Error", "System", ""});
}

void ArchiveJobMachine::dispose(bool good) {
    if (good) {
        // Each good copy counts once; m_failed counts each failed attempt, retries included.
        ++m_finished;
        refreshCounter();
    } else {
        ++m_failed;
    }
    // By hand there is nothing to move, and the next step follows at once; an autoloader reaches
    // afterDisc from the DONE of the unload or reject.
    if (!isAutoloader()) {
        afterDisc(good);  // kilnwrite has opened the tray itself
        return;
    }
    m_phase = Phase::Disposing;
    // Kept so that endByOperator can finish the disposal with the right result when the command is
    // waiting to be sent again.
    m_disposingGood = good;
    if (good) {
        sendPrimary(actions::kUnload);
        memo("Archive.stDiscToOK");
        status("Archive.stBSSUnloading");
    } else {
        sendPrimary(actions::kReject);
        memo("Archive.stDiscToBad");
        status("Archive.stBSSRejecting");
    }
}

void ArchiveJobMachine::afterDisc(bool success) {
    if (success) {
        const std::string title = discTitle();
        // A row that cannot be written marks the kept database as failed but does not stop the
        // job.
        if (auto inserted = insertDiscInfo(keptDatabase(), title, m_discSerial); !inserted) {
            WriteLog("Disc %s could not be recorded: %s", title.c_str(),
                     inserted.error().message.c_str());
            keptDatabaseFailed(inserted.error().message);
        }
        if (auto kept = m_copyHashes.keepGood(keptDatabase()); !kept) {
            // The disc and its row are recorded; restores prove its files by the disc's
            // own list.
            WriteLog("The checksums of disc %s could not be recorded: %s",
                     threeDigits(m_currentDisc).c_str(), kept.error().message.c_str());
        }
    } else {
        // Hashes of a failed copy are dropped so that they are never kept.
        m_copyHashes.dropTaken();
    }
    // With copies = 2 and three job files, this holds at copy 2 of disc index 2.
    const bool lastCopyOfLastDisc =
        m_currentCopy == m_request.copies && std::size_t(m_currentDisc) + 1 == m_jobFiles.size();
    // An abort ends the job after any disc; the job counts as fully written only on the last
    // copy's success.
    if (m_abortRequested || (success && lastCopyOfLastDisc)) {
        finishing(success && lastCopyOfLastDisc);
        return;
    }
    // Only a success moves on: with copies = 2, a success at copy 2 makes the copy 3 > 2, so the
    // next disc starts at copy 1. A failure repeats the same copy.
    if (success && ++m_currentCopy > m_request.copies) {
        ++m_currentDisc;
        m_currentCopy = 1;
    }
    memo("Archive.stPrepareBurn", {std::to_string(m_currentDisc)});
    nextDisc();
}

void ArchiveJobMachine::advanceSerialCounter() {
    const OtherSettings serials = m_ports.serials.current();
    // The counter is stored only when serial encoding is on.
    if (serials.encode) {
        m_ports.serials.storeStartValue(nextSerialCounter(serials));
    }
}

}  // namespace lodestack::corvath
