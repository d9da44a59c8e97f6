/*
 * Covers the small routing pieces around the tool processes. routeReport sorts a copyData message
 * into an autoloader echo, a tool report or nothing, checked against the commands sent so far and
 * a list of allowed tools. Further tests cover how tool parameters are built, the fake launcher,
 * which device arrivals reach the media callback, and deferred dialog codes.
 */
#include <gtest/gtest.h>

#include "app/core/mainwindow/deferred_dialog.h"
#include "app/core/mainwindow/media_arrival.h"
#include "app/core/tools/report_router.h"
#include "app/core/tools/tool_launcher.h"
#include "platform/launch/launch.h"

namespace lodestack::corvath {
namespace {

// The tools whose reports this driver accepts; Unspool is not among them.
constexpr std::array kArchiveTools{Tool::Tallyman, Tool::Kilnwrite};

// Reduces a routed report to a label: Tallyman's reports are "planner", any other tool's "writer".
const char* kind(const RoutedReport& routed) {
    if (std::holds_alternative<AutoloaderReport>(routed)) {
        return "autoloader";
    }
    if (const auto* report = std::get_if<ToolReport>(&routed)) {
        return report->tool == Tool::Tallyman ? "planner" : "writer";
    }
    return "ignored";
}

TEST(ReportRouting, EchoesAndSendersAreComparedExactly) {
    AutoloaderCommands commands;
    // Both commands use the same handle and name, differing only in the action.
    const std::string use = traybotCommand(0x0000ABCD, "R1", "--action use");
    const std::string initial = traybotCommand(0x0000ABCD, "R1", "--action initial");
    // Only the primary command is awaited at first, so only its echo routes to the autoloader.
    commands.sendPrimary(use);
    // An echo must equal the sent command exactly; tool names match case-sensitively; a tool
    // report needs at least four fields.
    const struct {
        std::vector<std::string> fields;
        const char* expected;
    } cases[] = {
        {{use, "OK"}, "autoloader"},
        {{traybotCommand(0x0000ABCE, "R1", "--action use"), "OK"}, "ignored"},  // other handle
        {{initial, "OK"}, "ignored"},  // the secondary is not awaited
        {{"Tallyman.exe", "File", "a.txt", "1"}, "planner"},
        {{"tallyman.exe", "File", "a.txt", "1"}, "ignored"},
        {{"Kilnwrite.exe", "Progress", "", "50"}, "writer"},
        {{"Unspool.exe", "End", "", ""}, "ignored"},  // not a tool of this driver
        {{"Tallyman.exe", "End"}, "ignored"},         // too few fields
        {{}, "ignored"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(kind(routeReport(bus::copyData(c.fields), commands, kArchiveTools)),
                     c.expected)
            << (c.fields.empty() ? "(empty)" : c.fields[0]);
    }
    // Once the secondary is sent, its echo matches and the primary's echo no longer does.
    commands.sendSecondary(initial);
    EXPECT_STREQ(kind(routeReport(bus::copyData({initial, "OK"}), commands, kArchiveTools)),
                 "autoloader");
    EXPECT_STREQ(kind(routeReport(bus::copyData({use, "OK"}), commands, kArchiveTools)), "ignored");
}

TEST(ReportRouting, ToolReportsCarryTheirFieldsAndNothingMatchesBeforeACommand) {
    AutoloaderCommands none;
    // Fields after the tool name map in order to key, item, value and value2.
    const auto routed = routeReport(bus::copyData({"Tallyman.exe", "Split", "a.bin", "3", "b"}),
                                    none, kArchiveTools);
    const auto* report = std::get_if<ToolReport>(&routed);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->key, "Split");
    EXPECT_EQ(report->item, "a.bin");
    EXPECT_EQ(report->value, "3");
    EXPECT_EQ(report->value2, "b");
    // With no command sent, an empty first field matches nothing, and a payload that does not
    // decode is ignored.
    EXPECT_STREQ(kind(routeReport(bus::copyData({"", "OK"}), none, kArchiveTools)), "ignored");
    bus::Message garbage{bus::Kind::CopyData, 0, 0, "\x05\x00"};
    EXPECT_STREQ(kind(routeReport(garbage, none, kArchiveTools)), "ignored");
}

TEST(ToolParameters, ACallerTitleSurvivesTheCommandLineRulesWhole) {
    // The titles contain spaces, quotes, a trailing backslash, a backslash before a quote and 600
    // characters; each must come back as one argument.
    const std::string titles[] = {"Lodestack", "Burn status", "Say \"hi\"",
                                  "C:\\dir\\", "a\\\"b",      std::string(600, 't')};
    for (const auto& title : titles) {
        const auto args = launch::splitCommandLine(callerParameter(title) + " --job x.txt");
        // Four arguments: "--caller", the title, "--job" and "x.txt".
        ASSERT_EQ(args.size(), 4u) << title;
        EXPECT_EQ(args[0], "--caller");
        EXPECT_EQ(args[1], title);
        EXPECT_EQ(args[3], "x.txt");
    }
}

TEST(ToolParameters, TraybotGetsItsCommandWithoutTheProgramWord) {
    const std::string command =
        traybotCommand(0x1A2B, "ROBOT-7", "--action load --from IN1 --to CD1");
    // The handle is written as 0x and eight uppercase hex digits, so 0x1A2B becomes 0x00001A2B.
    EXPECT_EQ(command,
              "TRAYBOT --caller 0x00001A2B --autoloader ROBOT-7 --action load --from IN1 --to CD1");
    // traybotParameters drops the leading TRAYBOT word and keeps the rest unchanged.
    EXPECT_EQ(traybotParameters(command),
              "--caller 0x00001A2B --autoloader ROBOT-7 --action load --from IN1 --to CD1");
}

TEST(ToolParameters, TheFakeLauncherRecordsStartsAndEndsThemOnDemand) {
    FakeToolLauncher launcher;
    int exitCode = 0;
    ASSERT_TRUE(launcher
                    .start(Tool::Kilnwrite, "--caller \"x\"",
                           [&](const launch::ChildExit& e) { exitCode = e.exitCode; })
                    .ok());
    // The failed start is not recorded, so only the Kilnwrite call remains at index 0.
    launcher.failNextStart("no such file");
    EXPECT_FALSE(launcher.start(Tool::Unspool, "").ok());
    ASSERT_EQ(launcher.calls().size(), 1u);
    EXPECT_EQ(launcher.calls()[0].tool, Tool::Kilnwrite);
    // endCall(0, 3) ends call 0 with exit code 3, which reaches that call's callback.
    launcher.endCall(0, 3);
    EXPECT_EQ(exitCode, 3);
}

// Every arrival is answered with 1, but only "sim:dvd1" and "/dev/sr0" reach the callback; a
// network path, "/dev/sda" and "sim:" with no drive are dropped. A message with another event code
// is answered with 0.
TEST(MediaArrivalMessages, OnlyAMediumInAnOpticalDriveReachesTheCallback) {
    MediaArrival arrival;
    std::vector<std::string> arrived;
    arrival.setCallback([&](const std::string& drive) { arrived.push_back(drive); });
    const struct {
        bus::Message message;
        std::int64_t result;
    } cases[] = {
        {{bus::Kind::DeviceChange, bus::kDeviceArrival, 0, bus::encodeStrings({"sim:dvd1"})}, 1},
        {{bus::Kind::DeviceChange, bus::kDeviceArrival, 0, bus::encodeStrings({"/dev/sr0"})}, 1},
        {{bus::Kind::DeviceChange, bus::kDeviceArrival, 0, bus::encodeStrings({"//nas/share"})}, 1},
        {{bus::Kind::DeviceChange, bus::kDeviceArrival, 0, bus::encodeStrings({"/dev/sda"})}, 1},
        {{bus::Kind::DeviceChange, bus::kDeviceArrival, 0, bus::encodeStrings({"sim:"})}, 1},
        {{bus::Kind::DeviceChange, 0x8004, 0, bus::encodeStrings({"sim:dvd1"})}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(arrival.handle(c.message), c.result);
    }
    EXPECT_EQ(arrived, (std::vector<std::string>{"sim:dvd1", "/dev/sr0"}));
    arrival.clearCallback();
    // Once the callback is cleared, an arrival is still answered with 1 but reaches no one.
    EXPECT_EQ(arrival.handle(cases[0].message), 1);
    EXPECT_EQ(arrived.size(), 2u);
}

TEST(DeferredDialogCodes, TheTickRunsTheActionOfTheStoredCode) {
    DeferredDialogs deferred;
    std::vector<int> shown;
    for (int code : {kDeferredStartup, kDeferredEMailTestFailed, kDeferredArchiveResult}) {
        deferred.setAction(code, [&shown, code] { shown.push_back(code); });
    }
    // With no code stored yet, run performs the startup action.
    deferred.run();
    deferred.store(kDeferredArchiveResult);
    deferred.run();
    // A stored code with no action runs nothing, and code() still reports it after run.
    deferred.store(kDeferredEMailTestCancelled);
    deferred.run();
    EXPECT_EQ(shown, (std::vector<int>{kDeferredStartup, kDeferredArchiveResult}));
    EXPECT_EQ(deferred.code(), kDeferredEMailTestCancelled);
}

}  // namespace
}  // namespace lodestack::corvath
