// The end of a job: ending by the operator, finishing (log, result, the job's
// files, the recorder log, releasing the autoloader) and closing.
#include <cstdio>

#include "app/archive/job/archive_job_machine.h"
#include "app/archive/job/job_texts.h"
#include "app/archive/job/kept_database.h"
#include "app/core/log/log_writer.h"
#include "platform/drives/drive_ops.h"

namespace lodestack::corvath {

void ArchiveJobMachine::endButtonClicked() {
    if (!running() || m_ports.ui.ask("TfrmBurnEndWork") != DialogAnswer::Yes) {
        return;
    }
    endByOperator();
}

// The job ends at the next After a disc; while it only waits for a disc or for the
// autoloader, nothing is being written and it ends at once.
void ArchiveJobMachine::endByOperator() {
    WriteLog("User is preparing to abort burning...");
    memo("Archive.stCanceling");
    m_ports.view.enableEndButton(false);
    m_abortRequested = true;
    // A load under way puts a blank in the drive: its end is awaited (blankLoadedAfterEnd).
    const bool loadUnderWay = m_phase == Phase::Loading && !m_traybot.waitingToResend();
    const bool waitingForAutoloader =
        !loadUnderWay &&
        (m_phase == Phase::Claiming || m_phase == Phase::Loading || m_phase == Phase::Recovering);
    if (m_phase == Phase::Releasing && m_traybot.waitingToResend()) {
        m_traybot.stop();
        close();
    } else if (waitingForAutoloader ||
               (m_phase == Phase::Disposing && m_traybot.waitingToResend())) {
        m_traybot.stop();
        m_ports.clock.cancel(std::exchange(m_initialTimer, 0));
        afterDisc(m_phase == Phase::Disposing && m_disposingGood);
    }
}

void ArchiveJobMachine::finishing(bool allWritten) {
    m_phase = Phase::Closed;  // no report moves the job from here but release's DONE
    m_traybot.stop();
    m_ports.clock.cancel(std::exchange(m_initialTimer, 0));
    m_ports.view.watchMediaArrival(false);
    hideGauge();
    memo("Archive.stArchiveEnd");
    logJobEnd();
    m_outcome.succeeded = recordResult(allWritten);
    if (m_sources) {
        m_sources->releaseAll();
    }
    deleteJobFiles();
    keepOrDeleteRecorderLog();
    if (isAutoloader() && m_robotInUse) {
        m_phase = Phase::Releasing;
        sendPrimary(actions::kRelease);  // its DONE closes the job
        return;
    }
    if (!isAutoloader() && m_request.fileCount == m_plannedFiles) {
        (void)m_ports.drives.openTray(drive());
    }
    close();
}

// "S" only when every copy was written and the kept database holds all of it.
bool ArchiveJobMachine::recordResult(bool allWritten) {
    if (!m_keptWritten) {
        // Ended before its database was kept: no disc carries the job, so its
        // claim on the name goes.
        std::error_code ignored;
        if (m_jobFolder) {
            std::filesystem::remove(keptDatabase(), ignored);
        }
        return false;
    }
    const bool succeeded = allWritten && !m_recordFailed;
    if (auto updated = updateJobResult(keptDatabase(), succeeded ? "S" : "F", jobId()); !updated) {
        WriteLog("The job result could not be recorded: %s", updated.error().message.c_str());
        if (!m_recordFailed) {
            keptDatabaseFailed(updated.error().message);
        }
        return false;
    }
    WriteLog("%s created.", keptDatabase().c_str());
    return succeeded;
}

void ArchiveJobMachine::logJobEnd() {
    if (m_abortRequested) {
        WriteLog("Job aborted...");
        WriteLog("Job: %s", jobId().c_str());
        WriteLog("Finished: %d / %d", m_finished, copiesTotal());
        WriteLog("Failed: %d", m_failed);
        return;
    }
    WriteLog("Job done\u2026");
    WriteLog("Job: %s", jobId().c_str());
    WriteLog("Finished: %d", m_finished);
    WriteLog("Failed: %d", m_failed);
    WriteLog("Copies: %d", m_request.copies);
}

// Everything the job and its tools wrote lives in its folder, hashes and segments
// included; the folder goes with the claim.
void ArchiveJobMachine::deleteJobFiles() {
    m_jobFolder.reset();
    m_jobFiles.clear();
    m_segments.clear();
    m_hashFiles.clear();
}

// kilnwrite's log is kept after a failed write, under the time of the job's end.
void ArchiveJobMachine::keepOrDeleteRecorderLog() {
    const auto recorderLog = m_request.logFolder / "StarBurn.txt";
    std::error_code ec;
    if (m_request.logFolder.empty() || !std::filesystem::exists(recorderLog, ec)) {
        return;
    }
    if (m_writeError) {
        const auto kept = m_request.logFolder /
                          ("StarBurn-" + compactTimeStamp(localTime(m_ports.clock.now())) + ".log");
        std::filesystem::rename(recorderLog, kept, ec);
    } else {
        std::filesystem::remove(recorderLog, ec);
    }
}

void ArchiveJobMachine::close() {
    m_phase = Phase::Closed;
    m_traybot.stop();
    m_ports.view.enableEndButton(true);  // for the next job
    m_outcome.jobTimeStamp = m_stamp;
    m_outcome.jobId = jobId();
    m_outcome.jobName = m_request.jobName;
    m_outcome.startTimeText = m_startText;
    m_outcome.startTime = m_startTime;
    m_outcome.endTime = std::chrono::system_clock::to_time_t(m_ports.clock.now());
    m_outcome.discCount = m_discCount;
    m_outcome.copies = m_request.copies;
    m_outcome.finished = m_finished;
    m_outcome.failed = m_failed;
    m_outcome.abortRequested = m_abortRequested;
    m_outcome.keptDatabase = keptDatabaseIfWritten();
    if (m_ports.finished) {
        m_ports.finished(m_outcome);
    }
}

}  // namespace lodestack::corvath
