// The restore driver and the autoloader: trays, traybot commands and their reports.
#include "app/restore/job/restore_job.h"
#include "app/restore/job/restore_job_detail.h"

namespace lodestack::corvath {

using namespace restore_detail;

namespace {
// Dialog names passed to the operator prompts below. A positive answer to the first one retries
// the autoloader. A positive answer to the second one asks for another disc after the input ran
// empty.
constexpr std::string_view kAutoloaderFail = "TfrmErrorAutoloaderFail";
constexpr std::string_view kDetectNoSource = "TfrmDetectNoSource";
// This is the delay before the recovery command once the operator chose to retry after an
// autoloader failure. The callback checks m_running because the job may have ended during the
// wait.
constexpr std::chrono::milliseconds kRecoveryPause{250};
}  // namespace

// --- Trays and the autoloader ------------------------------------------------

// A tray that does not move is not fatal: the next prompt still lets the operator
// act, and the log names the device once.
void RestoreJob::openTray() {
    // m_trayFailureLogged is shared by openTray and closeTray, so at most one tray failure is
    // logged until that flag is cleared, whichever direction failed.
    if (auto opened = m_ports.drives.openTray(m_device.drive); !opened && !m_trayFailureLogged) {
        m_trayFailureLogged = true;
        log("Tray of " + m_device.drive + " does not answer: " + opened.error().message);
    }
}

void RestoreJob::closeTray() {
    if (auto closed = m_ports.drives.closeTray(m_device.drive); !closed && !m_trayFailureLogged) {
        m_trayFailureLogged = true;
        log("Tray of " + m_device.drive + " does not answer: " + closed.error().message);
    }
}

void RestoreJob::sendCommand(TraybotCommandKind kind, std::string_view action) {
    m_traybot.send(kind, action);
}

std::int64_t RestoreJob::receive(const bus::Message& message) {
    // Messages that arrive outside a job are dropped, yet they are answered exactly like handled
    // ones.
    if (!m_running) {
        return kReportTaken;
    }
    // Only unspool's tool reports pass routing. Autoloader replies are matched against m_commands
    // and handed to the traybot conversation instead of being handled here.
    static constexpr std::array<Tool, 1> kAccepted{Tool::Unspool};
    const auto routed = routeReport(message, m_commands, kAccepted);
    if (const auto* autoloaderReport = std::get_if<AutoloaderReport>(&routed)) {
        m_traybot.receive(*autoloaderReport);
    } else if (const auto* toolReport = std::get_if<ToolReport>(&routed)) {
        onToolReport(*toolReport);
    }
    return kReportTaken;
}

void RestoreJob::traybotStatus(const AutoloaderReport& report) {
    const std::string& result = report.result;
    // hasError is only consulted after DONE, an accepted failed close on load, and NODISC have
    // been ruled out. A primary failure means no secondary command was pending when the error
    // came.
    const bool hasError = contains(result, "ERROR") || contains(result, "Error");
    if (result == "DONE" ||
        (contains(result, "ERROR 042") && contains(report.echo, "--action load"))) {
        onDone();  // a recorder tray that failed to close after a load is accepted
    } else if (result == "NODISC") {
        log("Restore failure cause occurred error: Empty disc on autoloader.");
        onNoDisc();
    } else if (hasError) {
        onAutoloaderError(!m_commands.awaitingSecondary());
    } else if (result == "TRAYDISC") {
        sendCommand(TraybotCommandKind::Secondary, kReject);  // its DONE sends the load again
    }
}

void RestoreJob::traybotWaiting(const std::string& status) {
    memoText("TRAYBOT: " + status);
    log("The autoloader answers " + status + "; the command is sent again in 5 s.");
}

void RestoreJob::traybotFailed(const std::string& reason) {
    log(reason);
    onAutoloaderError(!m_commands.awaitingSecondary());
}

void RestoreJob::onDone() {
    // When a secondary command finishes, for example the reject sent after TRAYDISC, the primary
    // is armed again. A pending load is resent rather than acted on, because its own DONE has not
    // come yet. So TRAYDISC leads to reject, the reject's DONE leads to the load being sent again,
    // and that load's DONE then runs unspool.
    if (m_commands.awaitingSecondary()) {
        m_commands.sendPrimary(m_commands.primary());  // awaiting the primary again
        if (contains(m_commands.primary(), "--action load")) {
            m_traybot.send(TraybotCommandKind::Primary, kLoad);
            return;
        }
    }
    actOnPrimary();
}

// The primary command that just finished decides the step. use starts the first disc, load reads
// the loaded disc, unload and reject end the disc as restored or with errors, and release frees
// the robot and shows the result.
void RestoreJob::actOnPrimary() {
    const std::string& primary = m_commands.primary();
    if (contains(primary, "--action use")) {
        m_robotInUse = true;
        nextDisc();
    } else if (contains(primary, "--action load")) {
        runUnspool();
    } else if (contains(primary, "--action unload")) {
        afterDisc(DiscOutcome::Restored);
    } else if (contains(primary, "--action reject")) {
        log("Failure disc rejected by autoloader.");
        afterDisc(DiscOutcome::RestoredWithErrors);
    } else if (contains(primary, "--action release")) {
        m_robotInUse = false;
        m_ports.host.showResultLater();
    }
}

// An empty input after a reject simply moves on to the next disc. Only a load asks the operator to
// refill, and any other primary ignores the report.
void RestoreJob::onNoDisc() {
    const std::string& primary = m_commands.primary();
    if (contains(primary, "--action reject")) {
        nextDisc();
        return;
    }
    if (!contains(primary, "--action load")) {
        return;
    }
    const Prompt refill = Prompt::IndexPutDisc;
    // The loop ends only when the operator refills or confirms ending. Declining the end
    // confirmation asks about the refill again.
    while (true) {
        const bool again =
            indexMode() ? askPrompt(refill) : positive(m_ports.ui.ask(kDetectNoSource));
        if (again) {
            nextDisc();
            return;
        }
        if (confirmEnd()) {
            afterDisc(DiscOutcome::Ending);
            return;
        }
    }
}

// Only a failure of the primary command is logged and memoed as a device error. A failed secondary
// goes straight to the operator prompt.
void RestoreJob::onAutoloaderError(bool primaryFailed) {
    if (primaryFailed) {
        log("Restore failure cause occurred error: Device error.");
        memo("Archive.stDeviceError");
    }
    // A positive answer schedules an initial command after the pause. Otherwise the operator is
    // asked to confirm ending, and declining both asks again.
    while (true) {
        if (positive(m_ports.ui.ask(kAutoloaderFail))) {
            m_timers.push_back(m_ports.clock.after(kRecoveryPause, [this] {
                if (m_running) {
                    sendCommand(TraybotCommandKind::Secondary, kInitial);
                }
            }));
            return;
        }
        if (confirmEnd()) {
            if (contains(m_commands.primary(), "--action release")) {
                // The robot cannot be freed: ending must not send the release again.
                m_robotInUse = false;
                m_ports.host.showResultLater();
                return;
            }
            afterDisc(DiscOutcome::Ending);
            return;
        }
    }
}

}  // namespace lodestack::corvath
