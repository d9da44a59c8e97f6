#pragma once
// "initial" on one unit: the robot and the drive trays are put through their paces
// and the unit becomes ready when nothing failed.

#include <memory>
#include <string>

#include "traybot/actions/robot_steps.h"

namespace lodestack::traybot {

class TInitialThread {
public:
    TInitialThread(WorkerPorts& ports, std::shared_ptr<TDTXList> unit)
        : m_steps(ports), m_unit(std::move(unit)) {}
    void run();

private:
    // False when the sequence stopped early; the text then says why, if anything does.
    bool exercise();
    bool exerciseTrays();
    bool send(const CommandBlock& block);
    bool moveTrays(bool open);
    void finish(const std::string& statusBefore);

    RobotSteps m_steps;
    std::shared_ptr<TDTXList> m_unit;
};

}  // namespace lodestack::traybot
