#pragma once
// Checks and pairings on threads of their own. Finished threads are joined as new
// ones start; the rest when discovery ends.

#include "platform/posix/thread_set.h"
#include "traybot/discovery/discovery_ports.h"

namespace lodestack::traybot {

class TaskThreads final : public TaskRunner {
public:
    void run(std::function<void()> task) override { m_threads.start(std::move(task)); }
    void waitAll() override { m_threads.joinAll(); }

private:
    posix::JoiningThreadSet m_threads;
};

}  // namespace lodestack::traybot
