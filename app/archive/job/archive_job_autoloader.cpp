// The autoloader's answers to the job's commands, tested in a fixed order,
// and the waits the conversation reports (busy unit, failure, no answer).
#include "app/archive/job/archive_job_machine.h"
#include "app/core/log/log_writer.h"

namespace lodestack::corvath {

namespace {

constexpr std::string_view kDone = "DONE";
constexpr std::string_view kNoDisc = "NODISC";
constexpr std::string_view kTrayDisc = "TRAYDISC";
constexpr std::string_view kLoadWord = "--action load";
constexpr std::chrono::milliseconds kInitialDelay{250};

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

void ArchiveJobMachine::sendPrimary(std::string_view action) {
    m_traybot.send(TraybotCommandKind::Primary, action);
}

void ArchiveJobMachine::sendSecondary(std::string_view action) {
    m_phase = Phase::Recovering;
    m_traybot.send(TraybotCommandKind::Secondary, action);
}

bool ArchiveJobMachine::primaryIs(std::string_view action) const {
    return contains(m_ports.commands.primary(), action);
}

void ArchiveJobMachine::traybotStatus(const AutoloaderReport& report) {
    if (!running()) {
        return;  // a late answer after the job has closed
    }
    const std::string& result = report.result;
    if (result == kDone) {
        if (m_ports.commands.awaitingSecondary()) {
            // Back to awaiting the primary command, whose text stays.
            m_ports.commands.sendPrimary(m_ports.commands.primary());
            if (primaryIs(kLoadWord)) {
                m_phase = Phase::Loading;
                sendPrimary(actions::kLoad);
                return;
            }
        }
        primaryDone();
    } else if (result == kNoDisc) {
        noDiscInBin();
    } else if (contains(result, "ERROR 042") && contains(report.echo, kLoadWord)) {
        // A tray that failed to close after a load: the disc is in, go on.
        traybotStatus(AutoloaderReport{report.echo, std::string(kDone)});
    } else if (contains(result, "ERROR") || contains(result, "Error")) {
        if (!m_ports.commands.awaitingSecondary()) {
            WriteLog("Burning failure cause occurred error: Device error.");
            memo("Archive.stDeviceError");
        }
        autoloaderFailed();
    } else if (result == kTrayDisc) {
        sendSecondary(actions::kReject);  // its DONE sends the pending load again
    }
}

void ArchiveJobMachine::primaryDone() {
    if (primaryIs("--action use")) {
        m_robotInUse = true;
        nextDisc();
    } else if (primaryIs(kLoadWord) && m_abortRequested) {
        blankLoadedAfterEnd();
    } else if (primaryIs(kLoadWord)) {
        advanceSerialCounter();
        writeDisc();
    } else if (primaryIs("--action unload")) {
        afterDisc(true);
    } else if (primaryIs("--action reject")) {
        WriteLog("Failure disc rejected by autoloader.");
        afterDisc(false);
    } else if (primaryIs("--action release")) {
        close();
    }
}

// The job was ended while the load ran: the blank must not stay in the drive, where
// the next job's load would find the tray occupied. The robot has no move back into
// the input bin, so it goes to the reject bin, named as an unwritten blank.
void ArchiveJobMachine::blankLoadedAfterEnd() {
    WriteLog("The job ended during a load: the unwritten blank goes to the reject bin.");
    memo("Archive.stBlankSetAside");
    m_phase = Phase::Disposing;
    m_disposingGood = false;
    status("Archive.stBSSRejecting");
    sendPrimary(actions::kReject);
}

void ArchiveJobMachine::noDiscInBin() {
    WriteLog("Burning failure cause occurred error: Empty disc on autoloader.");
    if (m_abortRequested && primaryIs(kLoadWord)) {
        afterDisc(false);  // ended during the load, and nothing was loaded
        return;
    }
    if (primaryIs(kLoadWord)) {
        for (;;) {
            if (m_ports.ui.ask("TfrmErrorAutoloaderNoDisc", serialArguments()) ==
                DialogAnswer::Retry) {
                nextDisc();
                return;
            }
            if (m_ports.ui.ask("TfrmWarnEndWork") == DialogAnswer::Ok) {
                m_abortRequested = true;
                afterDisc(false);
                return;
            }
        }
    }
    if (primaryIs("--action reject")) {
        nextDisc();
    }
}

void ArchiveJobMachine::autoloaderFailed() {
    for (;;) {
        if (m_ports.ui.ask("TfrmErrorAutoloaderFail", serialArguments()) == DialogAnswer::Retry) {
            m_phase = Phase::Recovering;
            m_initialTimer = m_ports.clock.after(kInitialDelay, [this] {
                m_initialTimer = 0;
                sendSecondary(actions::kInitial);
            });
            return;
        }
        if (m_ports.ui.ask("TfrmWarnEndWork") == DialogAnswer::Ok) {
            if (primaryIs("--action release")) {
                close();  // the job is already finished; only the release failed
                return;
            }
            m_abortRequested = true;
            afterDisc(false);
            return;
        }
    }
}

void ArchiveJobMachine::traybotWaiting(const std::string& statusText) {
    WriteLog("The autoloader answered %s; the command is sent again in 5 seconds.",
             statusText.c_str());
    memo("Archive.stAutoloaderWait", {statusText});
}

void ArchiveJobMachine::traybotFailed(const std::string& reason) {
    if (!running()) {
        return;
    }
    WriteLog("%s", reason.c_str());
    WriteLog("Burning failure cause occurred error: Device error.");
    memo("Archive.stDeviceError");
    autoloaderFailed();
}

}  // namespace lodestack::corvath
