#pragma once
// Simulated autoloaders for discovery tests, in this process: simrobot's controller
// answers the blocks, its hub files make up the simulated USB topology, its virtual
// drives are the units' drives. Everything runs on the test's thread.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/simrobot/unit_state.h"
#include "traybot/discovery/discovery_ports.h"

namespace lodestack::traybot::testing {

// 2024-03-05 14:07:09, and waits that return at once.
class FakeClock final : public Clock {
public:
    std::tm localNow() const override;
    void sleepFor(std::chrono::milliseconds pause) override { slept += pause; }
    std::chrono::milliseconds slept{0};
};
inline constexpr std::string_view kFakeClockId = "20240305140709";

// Runs checks and pairings at once, on the caller's thread.
class InlineTasks final : public TaskRunner {
public:
    void run(std::function<void()> task) override { task(); }
    void waitAll() override {}
};

// Device trays with a record of the calls and a switch for trays that do not close.
class RecordingTrays final : public TrayOps {
public:
    RecordingTrays();
    bool openTray(std::string_view deviceId) override;
    bool closeTray(std::string_view deviceId) override;

    std::vector<std::string> calls;  // "open <id>", "close <id>"
    bool closeFails = false;

private:
    std::unique_ptr<TrayOps> m_device;
};

// Whether a virtual drive's tray is open now.
bool trayIsOpen(const std::string& deviceId);

class SimUnits {
public:
    // Creates the unit's drives (trays closed) and plugs it in.
    simrobot::UnitState& add(const std::string& name, simrobot::UnitState state);
    simrobot::UnitState& state(const std::string& name) { return m_units.at(name); }

    void plug(const std::string& name);
    void unplug(const std::string& name);
    // Replaces a value in one port section of the unit's own hub file.
    void editPort(const std::string& name, int port, const std::string& key,
                  const std::string& value);

    // Opens links to the units' controllers by their link path.
    LinkOpener opener();

private:
    std::map<std::string, simrobot::UnitState> m_units;
};

// A unit of a product as simrobot creates it, with its description and robot ID.
simrobot::UnitState unitOf(std::uint16_t productId, std::string robotId = {});

}  // namespace lodestack::traybot::testing
