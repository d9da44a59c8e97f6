#pragma once
// What the workers talk to: the robot, the drive trays, the published state, the
// clock for their waits and the daily log. Each worker runs on a thread of its own,
// started through the launcher, and frees itself when it ends.

#include <atomic>
#include <functional>
#include <string_view>

#include "platform/posix/thread_set.h"
#include "traybot/actions/status_store.h"
#include "traybot/actions/unit_robot.h"
#include "traybot/ports/clock.h"
#include "traybot/robot/tray_ops.h"

namespace lodestack::traybot {

class WorkerLauncher {
public:
    virtual ~WorkerLauncher() = default;
    virtual void start(std::function<void()> job) = 0;
    // Long waits end early once the program is ending.
    virtual bool stopping() const = 0;
};

// One thread per job. Ending the program lets the running jobs finish their
// current step and joins them, so no job outlives what it talks to.
class ThreadLauncher final : public WorkerLauncher {
public:
    ~ThreadLauncher() override { stop(); }

    void start(std::function<void()> job) override {
        if (!m_stopping) {
            m_jobs.start(std::move(job));
        }
    }
    bool stopping() const override { return m_stopping; }
    // Ends the waits and joins every job; nothing is started afterwards.
    void stop() {
        m_stopping = true;
        m_jobs.close();
    }

private:
    std::atomic<bool> m_stopping = false;
    posix::JoiningThreadSet m_jobs;
};

struct WorkerPorts {
    UnitRobot& robot;
    TrayOps& trays;
    StatusStore& status;
    Clock& clock;
    std::function<void(std::string_view)> log;  // the daily log
    WorkerLauncher& launcher;
};

}  // namespace lodestack::traybot
