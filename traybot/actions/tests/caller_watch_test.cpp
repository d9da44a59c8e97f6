// The caller watch: a holder that cannot be found 25 cycles in a row loses its unit.
#include <gtest/gtest.h>

#include "platform/ini/ini.h"
#include "traybot/actions/caller_watch.h"
#include "traybot/actions/tests/sim_rig.h"

namespace lodestack::traybot {
namespace {

constexpr const char* kId = "20240101000001";

// Windows are scripted by handle. titleOf returns nullopt for an unknown handle, and findWindow
// returns the lowest handle whose title matches exactly.
class ScriptedCallers final : public CallerWindows {
public:
    std::optional<std::string> titleOf(bus::Handle handle) const override {
        const auto found = titles.find(handle);
        return found == titles.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<bus::Handle> findWindow(std::string_view title) const override {
        for (const auto& [handle, text] : titles) {
            if (text == title) {
                return handle;
            }
        }
        return std::nullopt;
    }
    std::map<bus::Handle, std::string> titles;
};

class CallerWatchTest : public ::testing::Test {
protected:
    // The holder is read and written under the unit's lock, the same lock that guards the unit's
    // key changes.
    void hold(const std::string& holder) {
        std::lock_guard guard(unit->lock);
        unit->application = holder;
    }
    std::string holder() {
        std::lock_guard guard(unit->lock);
        return unit->application;
    }
    // Cycles until the unit is freed; 0 when it was not within `limit`.
    int cyclesUntilFreed(int limit = 40) {
        for (int cycle = 1; cycle <= limit; ++cycle) {
            watchCallers(rig.units, callers, rig.status);
            if (holder().empty()) {
                return cycle;
            }
        }
        return 0;
    }

    testing::SimRig rig;
    std::shared_ptr<TDTXList> unit = rig.addUnit({"unit1", 0x0923, kId});
    ScriptedCallers callers;
};

struct HolderCase {
    const char* name;
    std::string holder;
    std::map<bus::Handle, std::string> windows;
    int freedAfter;  // 0: kept
};

class Holders : public CallerWatchTest, public ::testing::WithParamInterface<HolderCase> {};

TEST_P(Holders, AreFreedOnlyAfter25MissesInARow) {
    const HolderCase& c = GetParam();
    hold(c.holder);
    callers.titles = c.windows;
    EXPECT_EQ(cyclesUntilFreed(), c.freedAfter);
}

// Two holders are kept: a handle with a titled window, and a title that some window carries. The
// other three are freed on the 25th cycle.
INSTANTIATE_TEST_SUITE_P(
    Cases, Holders,
    ::testing::Values(HolderCase{"HandleWithTitledWindow", "0x00000042", {{0x42, "Corvath"}}, 0},
                      HolderCase{"HandleWithoutWindow", "0x00000042", {}, 25},
                      HolderCase{"HandleWhoseWindowHasNoTitle", "66", {{66, ""}}, 25},
                      HolderCase{"TitleOfAWindow", "Corvath", {{7, "Corvath"}}, 0},
                      HolderCase{"TitleOfNoWindow", "Corvath", {{7, "Other"}}, 25}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CallerWatchTest, FreedUnitIsPublishedWithoutHolder) {
    hold("0x00000042");
    ASSERT_EQ(cyclesUntilFreed(), 25);
    EXPECT_EQ(ini::readString(rig.store.registryFile(), kId, "Application", "<none>"), "");
    EXPECT_EQ(rig.fileValue(*unit, kId, "Application"), "");
    EXPECT_EQ(unit->callerMissCount, 0);
}

// 24 misses are one short of freeing the unit.
TEST_F(CallerWatchTest, HolderSeenAgainStartsTheCountAfresh) {
    hold("0x00000042");
    for (int cycle = 0; cycle < 24; ++cycle) {
        watchCallers(rig.units, callers, rig.status);
    }
    callers.titles[0x42] = "Corvath";
    // A single cycle in which the holder is seen resets the count, so freeing again takes the full
    // 25 misses.
    watchCallers(rig.units, callers, rig.status);
    callers.titles.clear();
    EXPECT_EQ(cyclesUntilFreed(), 25);
}

}  // namespace
}  // namespace lodestack::traybot
