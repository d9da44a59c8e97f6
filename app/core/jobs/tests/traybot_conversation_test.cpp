// The conversation with the autoloader tool: commands as the tool receives them,
// the resend while the unit is busy, and every way a command can fail to come back.
#include <gtest/gtest.h>

#include "app/core/jobs/traybot_conversation.h"
#include "app/core/tests/support/fake_tool_launcher.h"

namespace lodestack::corvath {
namespace {

using namespace std::chrono_literals;

// Records what the conversation tells the listener, in order, for the tests to compare.
struct Heard : TraybotListener {
    std::vector<std::string> statuses, waits, failures;
    void traybotStatus(const AutoloaderReport& report) override {
        statuses.push_back(report.result);
    }
    void traybotWaiting(const std::string& status) override { waits.push_back(status); }
    void traybotFailed(const std::string& reason) override { failures.push_back(reason); }
};

class Conversation : public ::testing::Test {
protected:
    // The handle 0x2A is sent as "--caller 0x0000002A", as the first test expects.
    Conversation() { conversation.setAutoloader(0x2A, "20240101000000"); }

    // Replies as the tool would, echoing whichever command is currently awaited.
    void answer(const std::string& status) { conversation.receive({commands.awaited(), status}); }
    std::size_t launches() const { return launcher.calls().size(); }

    FakeToolLauncher launcher;
    ManualJobClock clock;
    AutoloaderCommands commands;
    Heard heard;
    TraybotConversation conversation{launcher, clock, commands, heard};
};

TEST_F(Conversation, CommandCarriesTheWindowHandleAndIsRecordedByKind) {
    // The launcher gets the parameters without the tool name, while the recorded primary command
    // has "TRAYBOT" in front.
    conversation.send(TraybotCommandKind::Primary, "--action load --from IN1 --to CD1");
    ASSERT_EQ(launches(), 1u);
    EXPECT_EQ(launcher.calls()[0].tool, Tool::Traybot);
    EXPECT_EQ(launcher.calls()[0].parameters,
              "--caller 0x0000002A --autoloader 20240101000000 --action load --from IN1 --to CD1");
    EXPECT_EQ(commands.primary(),
              "TRAYBOT --caller 0x0000002A --autoloader 20240101000000 --action load --from IN1 "
              "--to CD1");
    EXPECT_FALSE(commands.awaitingSecondary());

    // A secondary command becomes the awaited one, and the primary stays recorded as it was.
    conversation.send(TraybotCommandKind::Secondary, "--action initial");
    EXPECT_TRUE(commands.awaitingSecondary());
    EXPECT_EQ(commands.awaited(),
              "TRAYBOT --caller 0x0000002A --autoloader 20240101000000 --action initial");
    EXPECT_EQ(commands.primary().find("initial"), std::string::npos) << "the primary stays";
}

TEST_F(Conversation, FinalStatusReachesTheDriverAndOkDoesNot) {
    conversation.send(TraybotCommandKind::Primary, "--action use");
    // "OK" only starts the final-status limit. The error that follows is a final status, so it
    // goes to traybotStatus and not to traybotFailed.
    answer("OK");
    answer("ERROR 042: Failed to close RW drive tray");
    EXPECT_EQ(heard.statuses, std::vector<std::string>{"ERROR 042: Failed to close RW drive tray"});
    EXPECT_TRUE(heard.failures.empty());
}

class WaitStatus : public Conversation, public ::testing::WithParamInterface<const char*> {};

TEST_P(WaitStatus, SameCommandIsSentAgainEveryFiveSecondsWithOneNotice) {
    conversation.send(TraybotCommandKind::Primary, "--action load --from IN1 --to CD1");
    // Each round sends OK and then the wait status. For 4999 ms there is no new launch; at exactly
    // 5000 ms the command is resent with the same parameters.
    for (int round = 0; round < 3; ++round) {
        answer("OK");
        answer(GetParam());
        clock.advance(4999ms);
        EXPECT_EQ(launches(), std::size_t(round) + 1) << "not before 5 s";
        EXPECT_TRUE(conversation.waitingToResend());
        clock.advance(1ms);
        ASSERT_EQ(launches(), std::size_t(round) + 2);
        EXPECT_EQ(launcher.calls().back().parameters, launcher.calls().front().parameters);
    }
    // The same wait status three times in a row is told only once, because a resend does not clear
    // the last wait; only send() does.
    EXPECT_EQ(heard.waits, std::vector<std::string>{GetParam()});
    answer("OK");
    answer("DONE");
    EXPECT_EQ(heard.statuses, std::vector<std::string>{"DONE"});
    clock.advance(60s);
    // DONE cancelled every timer, so 60 s more launch nothing: one send plus three resends make 4.
    EXPECT_EQ(launches(), 4u) << "nothing pending once the command is done";
    EXPECT_TRUE(heard.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(UnitCannotActNow, WaitStatus,
                         ::testing::Values("BUSY", "FULL", "PRINTING"));

TEST_F(Conversation, StopEndsTheResendWait) {
    conversation.send(TraybotCommandKind::Primary, "--action load --from IN1 --to CD1");
    // stop cancels the 5 s resend, so a minute later the tool has still been launched only once.
    answer("BUSY");
    conversation.stop();
    EXPECT_FALSE(conversation.waitingToResend());
    clock.advance(1min);
    EXPECT_EQ(launches(), 1u);
    EXPECT_TRUE(heard.failures.empty());
}

TEST_F(Conversation, AnAnswerLimitOfThirtySecondsUntilOkThenTenMinutesForTheFinalStatus) {
    conversation.send(TraybotCommandKind::Primary, "--action use");
    // No OK arrives, so the failure comes at exactly 30000 ms.
    clock.advance(29999ms);
    EXPECT_TRUE(heard.failures.empty());
    clock.advance(1ms);
    ASSERT_EQ(heard.failures.size(), 1u);
    EXPECT_NE(heard.failures[0].find("30 s"), std::string::npos);

    conversation.send(TraybotCommandKind::Primary, "--action load --from IN1 --to CD1");
    // Ten seconds of silence is within the 30 s limit. The OK then replaces that limit with 10 min
    // counted from the OK, so 9 min pass quietly and the tenth minute brings the second failure.
    clock.advance(10s);
    answer("OK");
    clock.advance(9min);  // a long load is no failure
    EXPECT_EQ(heard.failures.size(), 1u);
    clock.advance(1min);  // a final status that never comes is
    ASSERT_EQ(heard.failures.size(), 2u);
    EXPECT_NE(heard.failures[1].find("no final status"), std::string::npos);

    conversation.send(TraybotCommandKind::Primary, "--action unload --from CD1 --to OK1");
    answer("OK");
    clock.advance(5min);
    // DONE at 5 min cancels the 10 min limit, and it is the only status heard.
    answer("DONE");
    clock.advance(10min);
    EXPECT_EQ(heard.failures.size(), 2u) << "the final status ends the limit";
    EXPECT_EQ(heard.statuses.size(), 1u);
}

TEST_F(Conversation, EachResendHasItsOwnAnswerLimit) {
    conversation.send(TraybotCommandKind::Primary, "--action release");
    answer("BUSY");
    // BUSY set a 5 s resend, and the resend starts a fresh 30 s limit. The failure therefore comes
    // 35 s after the first send, not 30 s.
    clock.advance(5s);  // sent again; this time the tool stays silent
    clock.advance(29s);
    EXPECT_TRUE(heard.failures.empty());
    clock.advance(1s);
    EXPECT_EQ(heard.failures.size(), 1u);
}

TEST_F(Conversation, OfflineAndAToolThatCannotStartAreFailures) {
    conversation.send(TraybotCommandKind::Primary, "--action use");
    // "offline" is reported as a failure, never as a status.
    answer("offline");
    ASSERT_EQ(heard.failures.size(), 1u);
    EXPECT_TRUE(heard.statuses.empty());

    launcher.failNextStart("no such program");
    conversation.send(TraybotCommandKind::Secondary, "--action initial");
    EXPECT_EQ(heard.failures.size(), 1u) << "told from the event loop, not inside send()";
    // The start failure is posted as a 0 ms timer; advance(0ms) runs it because its due time
    // equals the end time.
    clock.advance(0ms);
    ASSERT_EQ(heard.failures.size(), 2u);
    EXPECT_NE(heard.failures[1].find("no such program"), std::string::npos);
    // Once the failure has been told no timer is left, so no second failure comes.
    clock.advance(1min);
    EXPECT_EQ(heard.failures.size(), 2u) << "one failure per command";
}

}  // namespace
}  // namespace lodestack::corvath
