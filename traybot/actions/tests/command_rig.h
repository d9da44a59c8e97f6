#pragma once
// Commands given to simulated units the way callers give them: each one read,
// dispatched and answered by the command cycle, its workers run in between.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ini/ini.h"
#include "platform/virtual/virtual_drive.h"
#include "sim/simrobot/unit_state.h"
#include "traybot/actions/tests/sim_rig.h"
#include "traybot/actions/unit_dispatch.h"
#include "traybot/commands/cmd_thread.h"
#include "traybot/tests/fake_window_bus.h"

namespace lodestack::traybot::testing {

inline constexpr const char* kUnitId = "20240101000001";
inline constexpr const char* kCaller = "0x00000042";
inline constexpr const char* kOtherCaller = "0x00000043";

// Every holder is present; the caller watch has tests of its own.
class PresentCallers final : public CallerWindows {
public:
    std::optional<std::string> titleOf(bus::Handle) const override { return "main"; }
    std::optional<bus::Handle> findWindow(std::string_view) const override { return 1; }
};

class RecordingReports final : public ReportSink {
public:
    void report(const CommandInfo& command) override { answers.push_back(command.resultText); }
    std::vector<std::string> answers;
};

using Answers = std::vector<std::string>;

// Public so that the table of failures can arrange each case.
class ActionCycleTest : public ::testing::Test {
public:
    explicit ActionCycleTest(std::uint16_t productId = 0x0923, std::uint8_t kind = 0) {
        unit = rig.addUnit({"unit1", productId, kUnitId, 10, kind});
    }

    std::string command(const std::string& caller, const std::string& rest) {
        return "--caller " + caller + " --autoloader " + kUnitId + " " + rest;
    }
    void send(const std::string& rest, const std::string& caller = kCaller) {
        queue.append(std::make_shared<CommandInfo>(command(caller, rest)));
    }
    // One command cycle, then every worker it started, then the cycle that answers.
    Answers run(const std::string& rest, const std::string& caller = kCaller) {
        reports.answers.clear();
        send(rest, caller);
        cycle.runOnce();
        rig.launcher.runAll();
        cycle.runOnce();
        return reports.answers;
    }
    void use() { ASSERT_EQ(run("--action use"), (Answers{"OK", "DONE"})); }
    void putDiscInDrive() {
        auto drive = simdev::VirtualDrive::open(simrobot::driveName("unit1", 1));
        ASSERT_TRUE(drive);
        (void)drive->openTray();
        ASSERT_TRUE(drive->insertBlank(2, std::nullopt));
        (void)drive->closeTray();
    }
    std::string registryValue(const std::string& key) {
        return ini::readString(rig.store.registryFile(), kUnitId, key, "<none>");
    }

    testing::SimRig rig;
    std::shared_ptr<TDTXList> unit;
    CommandQueue queue;
    testing::FakeWindowBus windows;
    PresentCallers callers;
    ActionDispatch actions{rig.ports, rig.units, callers};
    CommandDispatcher dispatcher{actions, queue};
    RecordingReports reports;
    CommandCycle cycle{CommandCycleParts{queue, dispatcher, reports, windows, rig.units, {}}};
};

}  // namespace lodestack::traybot::testing
