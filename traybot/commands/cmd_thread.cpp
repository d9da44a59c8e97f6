/*
 * CommandCycle makes one pass over a copy of the queue. Each command is checked once, offered to
 * the dispatcher until it is accepted or refused, checked for completion while it runs, and
 * answered and removed when done. TCmdThread repeats the pass on its own thread, sleeping
 * kCommandCycle between passes unless stop wakes it.
 */
#include "traybot/commands/cmd_thread.h"

#include "traybot/commands/command_validator.h"

namespace lodestack::traybot {

namespace {

// "use", "release" and "initial" end when the workers of every unit they started end.
bool waitsForCompletion(const CommandInfo& command) {
    // Use, Release and Initial are the first three Action values, so <= Initial selects exactly
    // these three.
    return command.action <= Action::Initial && command.dispatched && !command.done;
}

}  // namespace

void CommandCycle::runOnce() {
    // The pass works on a snapshot, so removing a command mid-pass does not disturb the loop, and
    // commands appended meanwhile wait for the next pass.
    for (const auto& command : m_parts.queue.snapshot()) {
        if (!readAndCheck(command) || !dispatch(command)) {
            continue;
        }
        if (waitsForCompletion(*command)) {
            m_parts.dispatcher.checkCompletion(*command);
        }
        finishIfDone(command);
    }
    m_parts.dispatcher.watchCallers();
}

bool CommandCycle::readAndCheck(const std::shared_ptr<CommandInfo>& command) {
    if (command->parsed) {
        return true;
    }
    auto checked = validateCommand(*command, m_parts.windows, m_parts.units);
    if (!checked) {
        command->resultText = checked.error().message;
        answerAndDrop(command);
        return false;
    }
    // A valid command is answered "OK" at once; the text is then cleared so the final answer
    // starts empty.
    command->resultText = "OK";
    m_parts.reports.report(*command);
    command->resultText.clear();
    return true;
}

bool CommandCycle::dispatch(const std::shared_ptr<CommandInfo>& command) {
    if (command->dispatched) {
        return true;
    }
    switch (m_parts.dispatcher.dispatch(*command)) {
        case DispatchOutcome::Refused:
            answerAndDrop(command);
            return false;
        // The command is not marked dispatched, so the dispatcher is asked again on the next pass.
        case DispatchOutcome::Waiting:
            return false;
        case DispatchOutcome::Dispatched:
            command->dispatched = true;
            return true;
    }
    return true;
}

void CommandCycle::finishIfDone(const std::shared_ptr<CommandInfo>& command) {
    if (!command->done) {
        return;
    }
    answerAndDrop(command);
    if (command->action == Action::Close && m_parts.closeProgram) {
        m_parts.closeProgram();
    }
}

void CommandCycle::answerAndDrop(const std::shared_ptr<CommandInfo>& command) {
    m_parts.reports.report(*command);
    m_parts.queue.remove(command);
}

// m_thread is the last member, so the lock, condition and flag are built before run starts.
TCmdThread::TCmdThread(CommandCycle& cycle) : m_cycle(cycle), m_thread([this] { run(); }) {}

TCmdThread::~TCmdThread() {
    stop();
}

void TCmdThread::stop() {
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void TCmdThread::run() {
    std::unique_lock guard(m_lock);
    while (!m_stopping) {
        guard.unlock();
        m_cycle.runOnce();
        guard.lock();
        m_wake.wait_for(guard, kCommandCycle, [this] { return m_stopping; });
    }
}

}  // namespace lodestack::traybot
