/*
 * Drives one autoloader command at a time. send() records the full command text in the window's
 * command record and starts the tool; receive() handles each report echoed back. At most one
 * answer timer and one resend timer are live. The answer timer holds the 30 s limit before "OK"
 * and the 10 min limit after it; the resend timer reruns start() 5 s after a wait status. The
 * destructor cancels both timers, so none fires into a destroyed conversation.
 */
#include "app/core/jobs/traybot_conversation.h"

#include <array>

namespace lodestack::corvath {

namespace {

constexpr std::string_view kAccepted = "OK";
constexpr std::string_view kOffline = "offline";
// Statuses of a unit that cannot act now but will again.
constexpr std::array<std::string_view, 3> kWaitStatuses{"BUSY", "FULL", "PRINTING"};

bool isWaitStatus(std::string_view status) {
    for (auto wait : kWaitStatuses) {
        if (status == wait) {
            return true;
        }
    }
    return false;
}

}  // namespace

TraybotConversation::TraybotConversation(ToolLauncher& launcher, JobClock& clock,
                                         AutoloaderCommands& commands, TraybotListener& listener)
    : m_launcher(launcher), m_clock(clock), m_commands(commands), m_listener(listener) {}

TraybotConversation::~TraybotConversation() {
    cancelTimers();
}

void TraybotConversation::setAutoloader(bus::Handle caller, std::string robotId) {
    m_caller = caller;
    m_robotId = std::move(robotId);
}

void TraybotConversation::send(TraybotCommandKind kind, std::string_view action) {
    std::string command = traybotCommand(m_caller, m_robotId, action);
    if (kind == TraybotCommandKind::Primary) {
        m_commands.sendPrimary(std::move(command));
    } else {
        m_commands.sendSecondary(std::move(command));
    }
    // A new command starts with no wait told, so its first BUSY is reported even if the previous
    // command ended busy.
    m_lastWait.clear();
    start();
}

void TraybotConversation::start() {
    // Clears any pending timer so one command never has two live timers. Each launch, resends
    // included, gets a fresh 30 s limit.
    cancelTimers();
    // Launches whatever command is awaited, the secondary one while it is outstanding, so a resend
    // repeats exactly what was sent.
    auto started = m_launcher.start(Tool::Traybot, traybotParameters(m_commands.awaited()));
    if (!started) {
        // Told from the event loop, never from inside send(): the listener may send again.
        m_answerTimer = m_clock.after(std::chrono::milliseconds(0), [this, started] {
            m_answerTimer = 0;
            fail("traybot could not be started: " + started.error().message);
        });
        return;
    }
    m_answerTimer = m_clock.after(kTraybotAnswerLimit, [this] {
        m_answerTimer = 0;
        fail("traybot did not answer within 30 s: " + m_commands.awaited());
    });
}

void TraybotConversation::receive(const AutoloaderReport& report) {
    if (report.result == kAccepted) {
        // Neither clock ever issues id 0, so cancelling an answer timer that is already cleared
        // does nothing.
        m_clock.cancel(std::exchange(m_answerTimer, 0));
        m_answerTimer = m_clock.after(kTraybotFinalLimit, [this] {
            m_answerTimer = 0;
            fail("traybot sent no final status within 10 min: " + m_commands.awaited());
        });
        return;
    }
    // Any report other than "OK" ends the current limits.
    cancelTimers();
    if (isWaitStatus(report.result)) {
        m_resendTimer = m_clock.after(kTraybotResendDelay, [this] {
            m_resendTimer = 0;
            start();
        });
        // Example: BUSY, BUSY, FULL tells the listener BUSY and then FULL. The resend leaves
        // m_lastWait as it is.
        if (m_lastWait != report.result) {
            m_lastWait = report.result;
            m_listener.traybotWaiting(report.result);
        }
        return;
    }
    m_lastWait.clear();
    if (report.result == kOffline) {
        fail("the autoloader is offline");
        return;
    }
    // Anything that is not "OK", a wait status or "offline" goes to the driver as the final
    // status. m_lastWait was cleared above, so a later wait is told again.
    m_listener.traybotStatus(report);
}

void TraybotConversation::stop() {
    cancelTimers();
    m_lastWait.clear();
}

void TraybotConversation::fail(std::string reason) {
    // Timers are cleared before the listener is called, because the listener may send a new
    // command at once.
    cancelTimers();
    m_lastWait.clear();
    m_listener.traybotFailed(reason);
}

void TraybotConversation::cancelTimers() {
    m_clock.cancel(std::exchange(m_answerTimer, 0));
    m_clock.cancel(std::exchange(m_resendTimer, 0));
}

}  // namespace lodestack::corvath
