#pragma once
// Hands the actions on units to their workers: it checks who holds the units and
// what state they are in, answers at once where it can, and marks every unit a
// worker will use as busy before the worker starts.

#include <memory>
#include <vector>

#include "traybot/actions/caller_watch.h"
#include "traybot/actions/worker_ports.h"
#include "traybot/commands/dispatcher.h"
#include "traybot/units/autoloader_list.h"

namespace lodestack::traybot {

class ActionDispatch final : public UnitDispatch {
public:
    ActionDispatch(WorkerPorts& ports, const AutoloaderList& units, const CallerWindows& windows)
        : m_ports(ports), m_units(units), m_windows(windows) {}

    DispatchOutcome dispatch(CommandInfo& command) override;
    void checkCompletion(CommandInfo& command) override;
    void watchCallers() override;

private:
    DispatchOutcome dispatchRaw(CommandInfo& command);
    DispatchOutcome dispatchUnitAction(CommandInfo& command);
    DispatchOutcome dispatchSingle(CommandInfo& command);
    DispatchOutcome dispatchMove(CommandInfo& command);
    // Starts the workers of "use", "release" or "initial" on the unit and its slaves.
    DispatchOutcome startRegistrationWorkers(CommandInfo& command);
    void startWorker(CommandInfo& command, const std::shared_ptr<TDTXList>& unit);
    static DispatchOutcome refuse(CommandInfo& command, std::string_view text);

    WorkerPorts& m_ports;
    const AutoloaderList& m_units;
    const CallerWindows& m_windows;
};

}  // namespace lodestack::traybot
