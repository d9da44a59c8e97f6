/*
 * Steps through kActions for one robot: start builds all three traybot commands up front and sends
 * the first, and each send records the command as awaited and launches traybot with it. m_position
 * equal to the command count means idle; end forces that state and calls onEnded.
 */
#include "app/devices/initial_sequence.h"

namespace lodestack::corvath {

namespace {
constexpr std::array<std::string_view, 3> kActions{"--action use", "--action initial",
                                                   "--action release"};
}

InitialSequence::InitialSequence(ToolLauncher& launcher, std::function<void()> onEnded)
    : m_launcher(launcher), m_onEnded(std::move(onEnded)) {}

void InitialSequence::start(bus::Handle caller, const std::string& robotId) {
    for (std::size_t i = 0; i < kActions.size(); ++i) {
        m_commands[i] = traybotCommand(caller, robotId, kActions[i]);
    }
    m_position = 0;
    sendCurrent();
}

void InitialSequence::onReport(const AutoloaderReport& report) {
    // Idle, or a report answering some other command: ignored.
    if (!running() || report.echo != m_commands[m_position]) {
        return;
    }
    // A result that neither contains ERROR nor equals DONE leaves the step waiting.
    if (report.result.find("ERROR") != std::string::npos) {
        end();
    } else if (report.result == "DONE") {
        // After "release" answers DONE the position reaches 3, so the sequence ends.
        ++m_position;
        if (running()) {
            sendCurrent();
        } else {
            end();
        }
    }
}

// A traybot that cannot be started would never answer: the sequence ends at once
// so the button comes back.
void InitialSequence::sendCurrent() {
    const std::string& command = m_commands[m_position];
    m_awaited.sendPrimary(command);
    if (!m_launcher.start(Tool::Traybot, traybotParameters(command))) {
        end();
    }
}

void InitialSequence::end() {
    m_position = m_commands.size();
    m_awaited.clear();
    if (m_onEnded) {
        m_onEnded();
    }
}

}  // namespace lodestack::corvath
