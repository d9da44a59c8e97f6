/*
 * Checks Navigator against a fake view that answers from public fields and records each call as a
 * string, so a test compares the exact order of the steps of a switch. Further checks feed sample
 * IPv4 and IPv6 routing tables to the two default-route functions.
 */
#include <gtest/gtest.h>

#include "app/core/mainwindow/internet_state.h"
#include "app/core/mainwindow/navigator.h"

namespace lodestack::corvath {
namespace {

// Each query returns its field; each action appends an event such as "hide4" or "mark1", the
// number being the Item value.
class RecordingView : public NavigationView {
public:
    bool restoreRunning = false;
    bool settingsDirty = false;
    bool answerYes = false;
    std::vector<std::string> events;

    bool restoreJobRunning() const override { return restoreRunning; }
    bool settingsHaveUnappliedEdits() const override { return settingsDirty; }
    bool confirmLeavingSettings() override {
        events.push_back("ask");
        return answerYes;
    }
    void revertSettings() override {
        events.push_back("revert");
        // A revert leaves no unapplied edits, as the real settings screen would.
        settingsDirty = false;
    }
    void showScreen(Item item) override { events.push_back("show" + std::to_string(int(item))); }
    void hideScreen(Item item) override { events.push_back("hide" + std::to_string(int(item))); }
    void markItem(Item item, bool on) override {
        events.push_back((on ? "mark" : "unmark") + std::to_string(int(item)));
    }
};

TEST(Navigation, HidesTheCurrentScreenAndShowsTheNewOne) {
    RecordingView view;
    Navigator navigator(view);
    // preselect records only "mark1"; the switch then hides and unmarks the old item before
    // marking and showing the new one.
    navigator.preselect(Item::Archive);
    EXPECT_TRUE(navigator.select(Item::Query));
    EXPECT_EQ(navigator.current(), Item::Query);
    EXPECT_EQ(view.events,
              (std::vector<std::string>{"mark1", "hide1", "unmark1", "mark3", "show3"}));
}

TEST(Navigation, UnappliedSettingsAskAndNoKeepsTheSettingsScreen) {
    RecordingView view;
    Navigator navigator(view);
    navigator.preselect(Item::Setting);
    view.events.clear();
    view.settingsDirty = true;
    EXPECT_FALSE(navigator.select(Item::Archive));
    EXPECT_EQ(navigator.current(), Item::Setting);
    // A No answer stops after "ask": nothing is hidden, shown or reverted.
    EXPECT_EQ(view.events, (std::vector<std::string>{"ask"}));
    view.answerYes = true;
    view.events.clear();
    EXPECT_TRUE(navigator.select(Item::Archive));
    // A Yes answer reverts before the old screen is hidden.
    EXPECT_EQ(view.events,
              (std::vector<std::string>{"ask", "revert", "hide4", "unmark4", "mark1", "show1"}));
}

TEST(Navigation, WhileARestoreRunsOnlyTheRestoreItemReacts) {
    RecordingView view;
    Navigator navigator(view);
    navigator.preselect(Item::Restore);
    view.restoreRunning = true;
    for (Item item : {Item::Archive, Item::Query, Item::Setting}) {
        // While a restore runs, each item but Restore is refused and the current item stays
        // Restore.
        EXPECT_FALSE(navigator.select(item));
    }
    EXPECT_EQ(navigator.current(), Item::Restore);
    EXPECT_TRUE(navigator.select(Item::Restore));
}

// Only a table row with an all-zero destination counts, and in the IPv6 table not one on lo; a
// table with only its header gives false.
TEST(InternetState, ADefaultRouteOffLoopbackMeansOnline) {
    const std::string header = "Iface\tDestination\tGateway \tFlags\n";
    EXPECT_TRUE(ipv4TableHasDefaultRoute(header + "eth0\t00000000\t0100A8C0\t0003\n"));
    EXPECT_FALSE(ipv4TableHasDefaultRoute(header + "eth0\t0000A8C0\t00000000\t0001\n"));
    EXPECT_FALSE(ipv4TableHasDefaultRoute(header));
    const std::string zero(32, '0');
    EXPECT_TRUE(ipv6TableHasDefaultRoute(
        zero + " 00 " + zero +
        " 00 fe800000000000000000000000000001 00000400 00000001 00000000 00000003 eth0\n"));
    EXPECT_FALSE(ipv6TableHasDefaultRoute(zero + " 00 " + zero + " 00 " + zero +
                                          " ffffffff 00000001 00000000 00200200 lo\n"));
}

}  // namespace
}  // namespace lodestack::corvath
