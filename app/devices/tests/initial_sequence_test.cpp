// The initialise sequence: "use", "initial", "release", each sent when the one
// before was answered "DONE" with its exact command as echo.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/devices/initial_sequence.h"

namespace lodestack::corvath {
namespace {

// The handle appears in the commands in hex. command() below hard-codes the same text, so the two
// must stay in agreement.
constexpr bus::Handle kWindow = 0x00C0FFEE;
constexpr const char* kRobotId = "20240131235959";

// Builds the full echo a report carries. The parameters the launcher receives are this text
// without the leading "TRAYBOT ".
std::string command(const char* action) {
    return std::string("TRAYBOT --caller 0x00C0FFEE --autoloader ") + kRobotId + " --action " +
           action;
}

class InitialiseSequence : public ::testing::Test {
protected:
    std::vector<std::string> sentParameters() const {
        std::vector<std::string> sent;
        for (const auto& call : launcher.calls()) {
            EXPECT_EQ(call.tool, Tool::Traybot);
            sent.push_back(call.parameters);
        }
        return sent;
    }
    void answer(const char* action, const char* result) {
        sequence.onReport({command(action), result});
    }

    FakeToolLauncher launcher;
    int ended = 0;
    // The sequence is declared after the launcher and the counter it uses. Its end callback counts
    // how many times the sequence ended.
    InitialSequence sequence{launcher, [this] { ++ended; }};
};

TEST_F(InitialiseSequence, RunsUseInitialReleaseOnExactEchoes) {
    sequence.start(kWindow, kRobotId);
    // "OK" is not "DONE", so the sequence keeps waiting for "use".
    answer("use", "OK");
    answer("use", "DONE");
    // A trailing space breaks the exact match, and an echo for "release" that is not yet awaited
    // is ignored. So after "initial" the sequence is still waiting for "release".
    sequence.onReport({command("initial") + " ", "DONE"});  // not the command sent
    sequence.onReport({command("release"), "DONE"});        // not awaited yet
    answer("initial", "DONE");
    ASSERT_TRUE(sequence.running());
    answer("release", "DONE");

    EXPECT_THAT(
        sentParameters(),
        ::testing::ElementsAre(
            std::string("--caller 0x00C0FFEE --autoloader ") + kRobotId + " --action use",
            std::string("--caller 0x00C0FFEE --autoloader ") + kRobotId + " --action initial",
            std::string("--caller 0x00C0FFEE --autoloader ") + kRobotId + " --action release"));
    EXPECT_FALSE(sequence.running());
    EXPECT_EQ(ended, 1);
}

struct ErrorCase {
    const char* failingAction;
    const char* result;
    std::size_t commandsSent;
};

class InitialiseErrors : public InitialiseSequence,
                         public ::testing::WithParamInterface<ErrorCase> {};

// To fail at "initial", "use" must first be answered DONE. The late DONE for "initial" afterwards
// must send nothing.
TEST_P(InitialiseErrors, StopsAtTheFirstErrorAndNeverReleases) {
    sequence.start(kWindow, kRobotId);
    if (std::string(GetParam().failingAction) == "initial") {
        answer("use", "DONE");
    }
    answer(GetParam().failingAction, GetParam().result);
    answer("initial", "DONE");  // late answers change nothing

    EXPECT_FALSE(sequence.running());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(launcher.calls().size(), GetParam().commandsSent);
    for (const auto& sent : sentParameters()) {
        EXPECT_THAT(sent, ::testing::Not(::testing::HasSubstr("release")));
    }
}

// Failing at "use" leaves one command sent, failing at "initial" leaves two. A warning result that
// contains ERROR stops the sequence as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, InitialiseErrors,
    ::testing::Values(ErrorCase{"use", "ERROR 032: Autoloader(20240131235959) not exist", 1},
                      ErrorCase{"initial", "ERROR 001: Motor failure", 2},
                      ErrorCase{"initial", "WARN: ERROR inside a warning", 2}));

TEST_F(InitialiseSequence, TraybotThatCannotStartEndsTheSequence) {
    // When the first launch fails, the sequence ends at once and awaits no echo.
    launcher.failNextStart("traybot is missing");
    sequence.start(kWindow, kRobotId);
    EXPECT_FALSE(sequence.running());
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(sequence.awaited().awaited().empty());
}

}  // namespace
}  // namespace lodestack::corvath
