#pragma once
// "use" or "release" on one unit: products that hold a printer or a flipper switch
// the robot's use mode; a motor error becomes the unit's status.

#include <memory>

#include "traybot/actions/worker_ports.h"

namespace lodestack::traybot {

class TUseRelThread {
public:
    enum class Mode { Use, Release };
    TUseRelThread(WorkerPorts& ports, std::shared_ptr<TDTXList> unit, Mode mode)
        : m_ports(ports), m_unit(std::move(unit)), m_mode(mode) {}
    void run();

private:
    WorkerPorts& m_ports;
    std::shared_ptr<TDTXList> m_unit;
    Mode m_mode;
};

}  // namespace lodestack::traybot
