#pragma once
// Units of simrobot's controller in this process, with their virtual drives, and
// the pieces the workers talk to: a clock whose waits return at once, a log that
// keeps its lines, and a launcher that runs workers when the test says so.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/simrobot/unit_state.h"
#include "traybot/actions/status_store.h"
#include "traybot/actions/worker_ports.h"
#include "traybot/units/autoloader_list.h"
#include "traybot/units/unit_store.h"

namespace lodestack::traybot::testing {

class TestClock final : public Clock {
public:
    std::tm localNow() const override { return {}; }
    void sleepFor(std::chrono::milliseconds pause) override {
        elapsed += pause;
        if (onSleep) {
            onSleep(pause);
        }
    }
    std::chrono::milliseconds elapsed{0};
    std::function<void(std::chrono::milliseconds)> onSleep;
};

struct RecordingLog {
    std::vector<std::string> lines;
};

// Workers wait here until the test runs them, so it can look at a unit mid-action.
class StepLauncher final : public WorkerLauncher {
public:
    void start(std::function<void()> job) override { m_jobs.push_back(std::move(job)); }
    bool stopping() const override { return stop; }
    // Runs every waiting worker, and those they start, to its end.
    void runAll();
    std::size_t waiting() const { return m_jobs.size(); }
    bool stop = false;

private:
    std::deque<std::function<void()>> m_jobs;
};

// A unit as identification and the position checks leave it: published, ready,
// its drives in their slots.
struct SimUnitLayout {
    std::string name;
    std::uint16_t productId = 0x0923;
    std::string robotId;
    int inputDiscs = 10;
    std::uint8_t kind = kKindStandAlone;
};

class SimRig {
public:
    SimRig();

    std::shared_ptr<TDTXList> addUnit(const SimUnitLayout& layout);
    simrobot::UnitState& sim(const std::string& name) { return m_states.at(name); }
    // The "Status" of the unit's section as its file on disk holds it.
    std::string fileStatus(const TDTXList& unit);
    std::string fileValue(const TDTXList& unit, const std::string& section, const std::string& key);

    TestClock clock;
    RecordingLog log;
    std::unique_ptr<TrayOps> trays;
    std::unique_ptr<UnitRobot> robot;
    UnitStore store;
    StatusGrid grid;
    UnitStatusStore status{store, grid};
    StepLauncher launcher;
    WorkerPorts ports;
    AutoloaderList units;

private:
    std::map<std::string, simrobot::UnitState> m_states;
};

}  // namespace lodestack::traybot::testing
