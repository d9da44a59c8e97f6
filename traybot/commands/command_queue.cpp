/*
 * Each call holds m_lock for its whole body. snapshot hands back a copy of the pointers, so
 * callers walk it without the lock while sharing the records.
 */
#include "traybot/commands/command_queue.h"

namespace lodestack::traybot {

void CommandQueue::append(std::shared_ptr<CommandInfo> command) {
    std::lock_guard guard(m_lock);
    m_commands.push_back(std::move(command));
}

void CommandQueue::remove(const std::shared_ptr<CommandInfo>& command) {
    std::lock_guard guard(m_lock);
    // Matches by pointer, so removing an absent command changes nothing.
    std::erase(m_commands, command);
}

std::vector<std::shared_ptr<CommandInfo>> CommandQueue::snapshot() const {
    std::lock_guard guard(m_lock);
    return m_commands;
}

std::size_t CommandQueue::size() const {
    std::lock_guard guard(m_lock);
    return m_commands.size();
}

void CommandQueue::clear() {
    std::lock_guard guard(m_lock);
    m_commands.clear();
}

}  // namespace lodestack::traybot
