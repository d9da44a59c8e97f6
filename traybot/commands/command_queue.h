#pragma once
// The received commands in arrival order. The window thread appends; the command
// thread works from the front and removes. Every access takes the one lock.

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "traybot/commands/command_info.h"

namespace lodestack::traybot {

class CommandQueue {
public:
    void append(std::shared_ptr<CommandInfo> command);
    void remove(const std::shared_ptr<CommandInfo>& command);
    std::vector<std::shared_ptr<CommandInfo>> snapshot() const;
    std::size_t size() const;
    void clear();

private:
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<CommandInfo>> m_commands;
};

}  // namespace lodestack::traybot
