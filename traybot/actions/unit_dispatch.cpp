/*
 * Decides for each action command whether it runs, waits or is refused, and launches the worker
 * that runs it. dispatch sorts commands by the order of Action values. Raw commands are handled
 * first and values above Reject are invalid. Values up to Initial start registration workers,
 * values up to PutdownB are single steps, and the rest are moves. Every unit a worker uses is
 * marked busy before launch and freed by the worker. checkCompletion answers a registration
 * command only once the unit and all its slaves are free again.
 */
#include "traybot/actions/unit_dispatch.h"

#include "traybot/actions/action_texts.h"
#include "traybot/actions/action_thread.h"
#include "traybot/actions/dtx_cmd_thread.h"
#include "traybot/actions/initial_thread.h"
#include "traybot/actions/registration.h"
#include "traybot/actions/single_thread.h"
#include "traybot/actions/unit_facts.h"
#include "traybot/actions/use_release_thread.h"
#include "traybot/commands/command_texts.h"

namespace lodestack::traybot {

namespace {

// True if the unit or any slave is busy; registration actions need the whole chain free.
bool anyBusy(const TDTXList& unit) {
    if (unit.busy) {
        return true;
    }
    for (const auto& slave : slavesOf(unit)) {
        if (slave->busy) {
            return true;
        }
    }
    return false;
}

// Moves that end in the printer or in the output bin of a printer unit.
bool endsAtPrinterUnit(const CommandInfo& command) {
    return command.toUnit->productId == autoloader::kPrinterUnitProduct &&
           (command.toPos == Position::Pt || command.toPos == Position::Ok);
}

// Moves that take the printed disc out, or print the disc already in the printer.
bool clearsPrinter(const CommandInfo& command) {
    return (command.fromPos == Position::Pt && command.toPos == Position::Ok) ||
           (command.fromPos == Position::Tp && command.toPos == Position::Pt);
}

// The job captures the shared_ptr, so the worker lives until run ends, long after dispatch
// returned.
template <class Worker, class... Args>
void launch(WorkerPorts& ports, Args&&... args) {
    auto worker = std::make_shared<Worker>(ports, std::forward<Args>(args)...);
    ports.launcher.start([worker] { worker->run(); });
}

}  // namespace

// A refusal only sets the answer text; no unit state changes.
DispatchOutcome ActionDispatch::refuse(CommandInfo& command, std::string_view text) {
    command.resultText = text;
    return DispatchOutcome::Refused;
}

DispatchOutcome ActionDispatch::dispatch(CommandInfo& command) {
    if (command.action == Action::RawCommand) {
        return dispatchRaw(command);
    }
    if (command.action > Action::Reject) {
        return refuse(command, results::kInvalidCommand);
    }
    // A busy chain refuses registration outright rather than queueing it.
    if (command.action <= Action::Initial && anyBusy(*command.autoloader)) {
        return refuse(command, results::kBusy);
    }
    // Any refusal text from the registration rules becomes the answer unchanged.
    if (const auto refusal = applyRegistration(command, m_ports.status)) {
        return refuse(command, *refusal);
    }
    if (command.action <= Action::Initial) {
        return startRegistrationWorkers(command);
    }
    if (command.action <= Action::PutdownB) {
        return dispatchSingle(command);
    }
    return dispatchMove(command);
}

// A raw command waits in the queue while its unit is busy.
DispatchOutcome ActionDispatch::dispatchRaw(CommandInfo& command) {
    TDTXList& unit = *command.autoloader;
    bool expected = false;
    // compare_exchange takes the unit in one step, so two raw commands cannot both find it free.
    // The loser stays queued as Waiting.
    if (!unit.busy.compare_exchange_strong(expected, true)) {
        return DispatchOutcome::Waiting;
    }
    launch<TDTXCmdThread>(m_ports, command);
    return DispatchOutcome::Dispatched;
}

DispatchOutcome ActionDispatch::startRegistrationWorkers(CommandInfo& command) {
    bool started = false;
    // Initial runs on every unit in the chain. Use and release run only on a ready unit of the
    // matching product: the printer product for the main unit, the twin-drive product for slaves.
    // Example: a ready twin-drive slave under another main unit gets the only worker.
    const auto startOn = [&](const std::shared_ptr<TDTXList>& unit, std::uint16_t modeProduct) {
        if (command.action == Action::Initial || (unit->productId == modeProduct && unit->ready)) {
            startWorker(command, unit);
            started = true;
        }
    };
    startOn(command.autoloader, autoloader::kPrinterUnitProduct);
    for (const auto& slave : slavesOf(*command.autoloader)) {
        startOn(slave, autoloader::kTwinDriveProduct);
    }
    // When no worker was started the command ends at once with DONE.
    if (!started) {
        command.resultText = results::kDone;
        command.done = true;
    }
    return DispatchOutcome::Dispatched;
}

void ActionDispatch::startWorker(CommandInfo& command, const std::shared_ptr<TDTXList>& unit) {
    // Busy is set on the dispatching thread before launch, so checkCompletion cannot finish the
    // command before the worker has run.
    unit->busy = true;
    if (command.action == Action::Initial) {
        launch<TInitialThread>(m_ports, unit);
        return;
    }
    const auto mode =
        command.action == Action::Release ? TUseRelThread::Mode::Release : TUseRelThread::Mode::Use;
    launch<TUseRelThread>(m_ports, unit, mode);
}

DispatchOutcome ActionDispatch::dispatchSingle(CommandInfo& command) {
    TDTXList& unit = *command.autoloader;
    // A unit that is not ready is refused as invalid before its busy state is looked at.
    if (!unit.ready) {
        return refuse(command, results::kInvalidCommand);
    }
    if (unit.busy) {
        return refuse(command, results::kBusy);
    }
    // An unknown product skips these checks. Single steps need a one-drive model, and putdownb
    // also needs at least one reject bin.
    if (const auto model = autoloader::findModel(unit.productId)) {
        const bool needsRejectBin = command.action == Action::PutdownB;
        if (model->drives != 1 || (needsRejectBin && model->ngBins == 0)) {
            return refuse(command, results::kInvalidRule);
        }
    }
    unit.busy = true;
    launch<TSingleThread>(m_ports, command);
    return DispatchOutcome::Dispatched;
}

DispatchOutcome ActionDispatch::dispatchMove(CommandInfo& command) {
    TDTXList& unit = *command.autoloader;
    TDTXList& from = *command.fromUnit;
    TDTXList& to = *command.toUnit;
    if (!unit.ready || !from.ready || !to.ready) {
        return refuse(command, results::kInvalidCommand);
    }
    // A fault on printer slot 1 of the destination marks a printed disc still in the printer.
    const bool printerWaits = printerFault(to, 1);
    if (from.busy || to.busy) {
        // Into a busy printer unit the answer tells whether a print is pending. Elsewhere a full
        // unit on either side answers FULL instead of busy.
        if (endsAtPrinterUnit(command)) {
            return refuse(command, printerWaits ? results::kPrinting : results::kBusy);
        }
        return refuse(command, from.full || to.full ? results::kFull : results::kBusy);
    }
    // While a printed disc waits, the only moves into the printer unit allowed are PT to OK (take
    // it out) and TP to PT (print the disc already there).
    if (endsAtPrinterUnit(command) && printerWaits && !clearsPrinter(command)) {
        return refuse(command, results::kPrintedDiscWaits);
    }
    from.busy = true;
    to.busy = true;
    launch<TActionThread>(m_ports, command);
    return DispatchOutcome::Dispatched;
}

// Called repeatedly: the command stays open while any unit in the chain is busy. It then ends with
// DONE only if every unit is ready; an initial whose tray failed leaves one not ready, giving
// Error.
void ActionDispatch::checkCompletion(CommandInfo& command) {
    TDTXList& unit = *command.autoloader;
    if (anyBusy(unit)) {
        return;
    }
    bool ready = unit.ready;
    for (const auto& slave : slavesOf(unit)) {
        ready = ready && slave->ready;
    }
    command.resultText = ready ? results::kDone : results::kError;
    command.done = true;
}

void ActionDispatch::watchCallers() {
    traybot::watchCallers(m_units, m_windows, m_ports.status);
}

}  // namespace lodestack::traybot
