#pragma once
// A raw command block (--command) sent to the unit; the reply, as far as it was
// read, is the answer.

#include <memory>

#include "traybot/actions/worker_ports.h"
#include "traybot/commands/command_info.h"

namespace lodestack::traybot {

class TDTXCmdThread {
public:
    TDTXCmdThread(WorkerPorts& ports, CommandInfo& command)
        : m_ports(ports), m_command(command), m_unit(command.autoloader) {}
    void run();

private:
    WorkerPorts& m_ports;
    CommandInfo& m_command;
    std::shared_ptr<TDTXList> m_unit;
};

}  // namespace lodestack::traybot
