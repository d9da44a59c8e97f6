#pragma once
// Checks and pairings on threads of their own. Finished threads are joined as new
// ones start; the rest when discovery ends.

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "traybot/discovery/discovery_ports.h"

namespace lodestack::traybot {

class TaskThreads final : public TaskRunner {
public:
    ~TaskThreads() override { waitAll(); }

    void run(std::function<void()> task) override;
    void waitAll() override;

private:
    struct Running {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void joinFinished();

    std::mutex m_lock;
    std::list<Running> m_running;
};

}  // namespace lodestack::traybot
