/*
 * Wires one discovery environment for tests: simulated units, a fake clock, recording trays, a
 * unit store, a status grid and inline tasks are bundled into DiscoveryPorts and handed to a
 * TEventThread over the shared unit list. Members are declared in the order they are built, so
 * ports and events, which come last, refer to members that already exist. Every line discovery
 * logs is kept in logLines for tests to search.
 */
#pragma once
// A running discovery over in-process simulated units: each cycle() is one pass of
// the event thread's scan step, with checks and pairings run to their end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fs/file_io.h"
#include "platform/ini/ini.h"
#include "traybot/discovery/event_thread.h"
#include "traybot/discovery/tests/sim_units.h"
#include "traybot/units/registry.h"
#include "traybot/units/status_file.h"

namespace lodestack::traybot::testing {

class DiscoveryTest : public ::testing::Test {
protected:
    void cycle() { events.scanStep(); }

    // Records a test failure unless exactly one unit exists, then returns the first unit, or null
    // when there is none.
    std::shared_ptr<TDTXList> onlyUnit() {
        const auto all = units.all();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? nullptr : all.front();
    }
    std::string statusFile(const std::string& robotId) {
        auto bytes = fs::readFileBytes(statusFilePath(reportFolder(), robotId));
        // A missing file reads as "<missing>", so a comparison fails with a readable value.
        return bytes ? *bytes : "<missing>";
    }
    std::string registryValue(const std::string& section, const std::string& key) {
        return ini::find(registryFile(), section, key).value_or("<missing>");
    }
    std::vector<std::string> rowIds() {
        std::vector<std::string> ids;
        const auto picture = grid.picture();
        // Row 0 is skipped, and the first cell of each unit row is taken as that row's ID.
        for (int row = 1; row <= picture.unitRows; ++row) {
            ids.push_back(picture.cells[row][0]);
        }
        return ids;
    }

    SimUnits sims;
    AutoloaderList units;
    FakeClock clock;
    RecordingTrays trays;
    UnitStore store{registryFile(), reportFolder()};
    StatusGrid grid;
    InlineTasks tasks;
    std::unique_ptr<usb::UsbTopology> topology = usb::makeSimulatedTopology(usb::simUsbFolder());
    std::vector<std::string> logLines;
    DiscoveryPorts ports{*topology,
                         sims.opener(),
                         trays,
                         clock,
                         store,
                         grid,
                         [this](std::string_view line) { logLines.emplace_back(line); },
                         tasks};
    TEventThread events{units, ports, [] {}};
};

}  // namespace lodestack::traybot::testing
