// A real simrobot process: plugged into the simulated topology, reached through the
// simulated robot link with the host's exchange, unplugged when stopped.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/usb/usb_topology.h"
#include "sim/simrobot/hub_file.h"
#include "sim/simrobot/simrobot_commands.h"
#include "sim/simrobot/unit_process.h"
#include "traybot/robot/robot_channel.h"
#include "traybot/robot/sensor_query.h"

namespace lodestack::simrobot {
namespace {

// Runs the command-line entry on the given words with captured streams; standard output is
// discarded, and standard error is returned only when errors is not null. The result is the exit
// status, for comparison with the kExit constants.
int simrobot(const std::vector<std::string>& words, std::string* errors = nullptr) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = run(words, out, err);
    if (errors) {
        *errors = err.str();
    }
    return status;
}

// A ReplyEffects that reports no identified robot ID, drops log lines and records setFull and
// setMotorError, so a test can check what the channel reported.
struct QuietEffects final : traybot::ReplyEffects {
    bool full = false;
    bool motorError = false;
    std::optional<std::string> identifiedRobotId() const override { return std::nullopt; }
    void logLine(std::string_view) override {}
    void setFull() override { full = true; }
    void setMotorError() override { motorError = true; }
};

// Each case creates a unit named after the running test, starts it as a background process in
// SetUp, and stops it in TearDown.
class RunningUnit : public ::testing::Test {
protected:
    void SetUp() override {
        // Each case its own unit, as one process may run several cases.
        unit = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The robot ID is read back later in two halves, "20240131" and "235959".
        ASSERT_EQ(simrobot({"create", unit, "--product", "0x0923", "--robot-id", "20240131235959"}),
                  kExitOk);
        auto started = startUnit(unit);
        ASSERT_TRUE(started) << started.error().message;
    }
    // The result is ignored because a case may have stopped the unit already, and stopUnit then
    // fails with "does not run".
    void TearDown() override { (void)stopUnit(unit); }

    // The robot port of the unit's hub, as discovery finds it.
    usb::PortDevice robotPort() {
        // The topology is built again on each call, so it reflects the hub files as they are now.
        auto topology = usb::makeSimulatedTopology(usb::simUsbFolder());
        for (const usb::UsbHub& hub : topology->hubs()) {
            if (hub.path == hubPath(unit)) {
                // The robot sits on port 1 of the unit's hub. A missing device gives a default
                // PortDevice, so the checks that follow fail instead of crashing.
                return topology->portDevice(hub, 1).value_or(usb::PortDevice{});
            }
        }
        ADD_FAILURE() << "unit " << unit << " is not plugged in";
        return {};
    }

    std::string unit;
};

TEST_F(RunningUnit, AnswersTheHostOverTheSimulatedLink) {
    const usb::PortDevice port = robotPort();
    // 0x1723 is UnitState's default vendor, since create sets only the product.
    EXPECT_EQ(port.vendorId, 0x1723);
    EXPECT_EQ(port.productId, 0x0923);
    auto link = traybot::openRobotLink(port.robotLink);
    ASSERT_TRUE(link) << link.error().message;
    QuietEffects effects;
    traybot::RobotChannel channel(std::move(*link), effects);

    const auto status = channel.exchange(traybot::kStatusQuery, traybot::kReplyCapacitySmall);
    EXPECT_TRUE(status.complete);
    EXPECT_EQ(status.text, "STATUS{E0000};AT+OK");

    const auto first = channel.exchange(traybot::kReadIdFirstPart, traybot::kReplyCapacitySmall);
    EXPECT_EQ(first.text, "OK;20240131;AT+OK");
    const auto second = channel.exchange(traybot::kReadIdSecondPart, traybot::kReplyCapacitySmall);
    EXPECT_EQ(second.text, "OK;235959;AT+OK");

    traybot::SystemClock clock;
    // A freshly created unit reads '1' on sensors 5 and 9.
    EXPECT_EQ(traybot::querySensor(channel, 5, clock), '1') << "input bin holds discs";
    EXPECT_EQ(traybot::querySensor(channel, 9, clock), '1') << "new drives stand open";

    // The fault command runs as a separate call while the unit process keeps serving; with a full
    // bin the status turns from E0000 to E0002.
    ASSERT_EQ(simrobot({"fault", unit, "--full-bin", "on"}), kExitOk);
    const auto full = channel.exchange(traybot::kStatusQuery, traybot::kReplyCapacitySmall);
    EXPECT_EQ(full.text, "STATUS{E0002};AT+OK");
    // One command turns the full bin off and the motor error on; the arm reset is then answered
    // with "AT+E01", and QuietEffects must have recorded the motor error.
    ASSERT_EQ(simrobot({"fault", unit, "--full-bin", "off", "--motor-error", "on"}), kExitOk);
    EXPECT_EQ(channel.exchange(traybot::kResetArm, 64).text, "AT+E01");
    EXPECT_TRUE(effects.motorError);
}

TEST_F(RunningUnit, SilentControllerFailsTheExchangeAndStopUnplugs) {
    auto link = traybot::openRobotLink(robotPort().robotLink);
    ASSERT_TRUE(link);
    QuietEffects effects;
    traybot::RobotChannel channel(std::move(*link), effects);
    ASSERT_EQ(simrobot({"fault", unit, "--silent", "on"}), kExitOk);
    // A silent controller leaves the exchange incomplete instead of failing the call.
    EXPECT_FALSE(channel.exchange(traybot::kStatusQuery, 64).complete);

    ASSERT_TRUE(stopUnit(unit));
    EXPECT_FALSE(std::filesystem::exists(hubFilePath(unit)));
    // After the stop, the hub file is gone and the link opened before the stop no longer completes
    // an exchange.
    EXPECT_FALSE(channel.exchange(traybot::kStatusQuery, 64).complete);
}

TEST(SimrobotCommandLine, RejectsBadArgumentsClearly) {
    struct Case {
        std::vector<std::string> words;
        int status;
        const char* message;
    };
    // Each case gives the expected exit status and a fragment that must appear on standard error.
    const Case cases[] = {
        {{"create", "u1"}, kExitUsage, "needs --product"},
        {{"create", "u1", "--product", "xyz"}, kExitUsage, "not a hexadecimal USB id"},
        {{"create", "u1", "--product", "0x0923", "--drives", "3"}, kExitUsage, "--drives"},
        {{"create", "a/b", "--product", "0x0923"}, kExitUsage, "not a unit name"},
        {{"fault", "nobody", "--silent", "on"}, kExitFailed, "no simulated unit named nobody"},
        {{"launch", "u1"}, kExitUsage, "unknown command launch"},
        {{"stop", "nobody"}, kExitFailed, "does not run"},
    };
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_EQ(simrobot(c.words, &errors), c.status) << c.words[0];
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
    // u2 is created but never started; fault validates its value and rejects "maybe" with a usage
    // status.
    ASSERT_EQ(simrobot({"create", "u2", "--product", "0x0923"}), kExitOk);
    std::string errors;
    EXPECT_EQ(simrobot({"fault", "u2", "--silent", "maybe"}, &errors), kExitUsage);
    EXPECT_NE(errors.find("on or off"), std::string::npos) << errors;
}

}  // namespace
}  // namespace lodestack::simrobot
