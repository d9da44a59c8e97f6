#pragma once
// One single-step disc movement ("drop", "pickup", "putdownf", "putdownb") on a
// unit with one drive. The tray is checked, never moved.

#include <memory>

#include "traybot/actions/robot_steps.h"
#include "traybot/commands/command_info.h"

namespace lodestack::traybot {

class TSingleThread {
public:
    TSingleThread(WorkerPorts& ports, CommandInfo& command)
        : m_steps(ports), m_command(command), m_unit(command.autoloader) {}
    void run();

private:
    StepResult checkBeforeMove();
    StepResult checkTray(const autoloader::TraySensorRow& row);
    StepResult move();
    void finish(const StepResult& outcome);

    RobotSteps m_steps;
    CommandInfo& m_command;
    std::shared_ptr<TDTXList> m_unit;
};

}  // namespace lodestack::traybot
