#pragma once
// Handing a checked command on. The close and status forms are answered here; the
// actions on units go to a UnitDispatch, which runs them on workers.

#include "traybot/commands/command_info.h"
#include "traybot/commands/command_queue.h"

namespace lodestack::traybot {

enum class DispatchOutcome {
    Dispatched,  // handed to a worker or answered (`done` tells which); marks it dispatched
    Waiting,     // stays queued undispatched and is tried again next cycle
    Refused,     // the refusal is in resultText
};

class UnitDispatch {
public:
    virtual ~UnitDispatch() = default;
    // Actions 0 to 14 on command.autoloader.
    virtual DispatchOutcome dispatch(CommandInfo& command) = 0;
    // "use", "release", "initial" once dispatched: sets `done` when their workers end.
    virtual void checkCompletion(CommandInfo& command) = 0;
    // Runs after every pass over the queue: frees units whose holder has gone.
    virtual void watchCallers() = 0;
};

class CommandDispatcher {
public:
    CommandDispatcher(UnitDispatch& units, const CommandQueue& queue)
        : m_units(units), m_queue(queue) {}

    DispatchOutcome dispatch(CommandInfo& command);
    void checkCompletion(CommandInfo& command) { m_units.checkCompletion(command); }
    void watchCallers() { m_units.watchCallers(); }

private:
    void answerClose(CommandInfo& command) const;
    static void answerStatus(CommandInfo& command);

    UnitDispatch& m_units;
    const CommandQueue& m_queue;
};

}  // namespace lodestack::traybot
