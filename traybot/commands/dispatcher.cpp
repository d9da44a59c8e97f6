#include "traybot/commands/dispatcher.h"

namespace lodestack::traybot {

DispatchOutcome CommandDispatcher::dispatch(CommandInfo& command) {
    switch (command.action) {
        case Action::Close:
            answerClose(command);
            return DispatchOutcome::Dispatched;
        case Action::Status:
            answerStatus(command);
            return DispatchOutcome::Dispatched;
        default:
            return m_units.dispatch(command);
    }
}

// Closing while other commands wait would drop them unanswered, so it is refused;
// without the close action nothing follows the answer.
void CommandDispatcher::answerClose(CommandInfo& command) const {
    if (m_queue.size() == 1) {
        command.resultText = "DONE";
    } else {
        command.resultText = "BUSY";
        command.action = Action::None;
    }
    command.done = true;
}

void CommandDispatcher::answerStatus(CommandInfo& command) {
    command.resultText =
        command.autoloader->busy ? "BUSY" : command.autoloader->snapshot().statusText;
    command.done = true;
}

}  // namespace lodestack::traybot
