#pragma once
// A disc move ("trayin" to "reject") from a position of the source unit to one of
// the destination unit, in one or two passes. The caller is answered when the disc
// has arrived; a unit that prints or waits out a full bin stays busy afterwards.

#include <memory>

#include "traybot/actions/move_pass.h"
#include "traybot/commands/command_info.h"

namespace lodestack::traybot {

class TActionThread {
public:
    TActionThread(WorkerPorts& ports, CommandInfo& command)
        : m_steps(ports), m_command(command), m_from(command.fromUnit), m_to(command.toUnit) {}
    void run();

private:
    PassOutcome runPasses();
    // Publishes the outcome, frees what can be freed; true when the destination is
    // to be watched after the answer.
    bool finish(const PassOutcome& outcome, std::string& result);

    RobotSteps m_steps;
    CommandInfo& m_command;
    std::shared_ptr<TDTXList> m_from;
    std::shared_ptr<TDTXList> m_to;
    bool m_sourceWaits = false;  // the source stays busy until the destination's wait ends
};

}  // namespace lodestack::traybot
