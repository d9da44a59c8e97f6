// The command thread's pass over the queue: which answers go out, in which order,
// and when a command leaves the queue.
#include <gtest/gtest.h>

#include <utility>

#include "traybot/commands/cmd_thread.h"
#include "traybot/tests/fake_window_bus.h"
#include "traybot/tests/unit_fixtures.h"

namespace lodestack::traybot {
namespace {

// This is the only unit registered. Commands that name any other id, such as "1", get ERROR 032.
constexpr const char* kUnitId = "20240101000000";

// Keeps each report as a pair of commandText and resultText, in the order the cycle sends them.
class RecordingReports final : public ReportSink {
public:
    void report(const CommandInfo& command) override {
        answers.emplace_back(command.commandText, command.resultText);
    }
    std::vector<std::pair<std::string, std::string>> answers;
};

// Takes the place of the unit side. Each test sets the outcome. Refused writes the error text that
// the cycle then reports, and checkCompletion ends the command with "DONE" only once finishNow is
// set.
class ScriptedUnitDispatch final : public UnitDispatch {
public:
    DispatchOutcome dispatch(CommandInfo& command) override {
        ++dispatches;
        if (outcome == DispatchOutcome::Refused) {
            command.resultText = "ERROR 038: Cannot send command to the non-registered autoloader";
        }
        return outcome;
    }
    void checkCompletion(CommandInfo& command) override {
        ++completionChecks;
        if (finishNow) {
            command.resultText = "DONE";
            command.done = true;
        }
    }
    void watchCallers() override { ++callerWatches; }

    DispatchOutcome outcome = DispatchOutcome::Dispatched;
    bool finishNow = false;
    int dispatches = 0;
    int completionChecks = 0;
    int callerWatches = 0;
};

// The members are built in declaration order, and dispatcher and cycle keep references to the
// members declared above them, so that order must stay.
class CommandCycleTest : public ::testing::Test {
protected:
    CommandCycleTest() {
        unit = testing::makeUnit(kUnitId);
        units.add(unit);
    }

    // Only queues the text. Parsing and answering happen in the next runOnce.
    void receive(const std::string& text) { queue.append(std::make_shared<CommandInfo>(text)); }

    using Answers = std::vector<std::pair<std::string, std::string>>;

    std::shared_ptr<TDTXList> unit;
    AutoloaderList units;
    CommandQueue queue;
    testing::FakeWindowBus windows;
    ScriptedUnitDispatch unitDispatch;
    CommandDispatcher dispatcher{unitDispatch, queue};
    RecordingReports reports;
    int closeRequests = 0;
    // The close callback only counts, so a test can see that the program would end without ending
    // it.
    CommandCycle cycle{
        CommandCycleParts{queue, dispatcher, reports, windows, units, [this] { ++closeRequests; }}};
};

// A rejected command is reported once, with its cut echo, and leaves the queue without reaching
// the unit.
TEST_F(CommandCycleTest, RejectedCommandGetsOnlyItsErrorAndLeaves) {
    receive("--caller 0x42 --colour red --close");
    cycle.runOnce();
    EXPECT_EQ(reports.answers,
              (Answers{{"--caller 0x42 --colour", "ERROR 013: Unknown command: --colour"}}));
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_EQ(unitDispatch.dispatches, 0);
}

// Close alone gets "OK" and then "DONE" in the same pass, and asks to end exactly once.
TEST_F(CommandCycleTest, CloseAloneIsAnsweredDoneThenEndsTheProgram) {
    receive("--caller 0x42 --close");
    cycle.runOnce();
    EXPECT_EQ(reports.answers,
              (Answers{{"--caller 0x42 --close", "OK"}, {"--caller 0x42 --close", "DONE"}}));
    EXPECT_EQ(closeRequests, 1);
    EXPECT_EQ(queue.size(), 0u);
}

// A close is turned away with "BUSY" while another command waits. That same pass still handles the
// second command, which gets 032 because unit "1" is not registered.
TEST_F(CommandCycleTest, CloseWithOthersQueuedIsBusyAndKeepsRunning) {
    receive("--caller 0x42 --close");
    receive("--caller 0x42 --autoloader 1 --status");
    cycle.runOnce();
    EXPECT_EQ(
        reports.answers,
        (Answers{{"--caller 0x42 --close", "OK"},
                 {"--caller 0x42 --close", "BUSY"},
                 {"--caller 0x42 --autoloader 1 --status", "ERROR 032: Autoloader(1) not exist"}}));
    EXPECT_EQ(closeRequests, 0);
}

TEST_F(CommandCycleTest, StatusQueryAnswersTheUnitStateOrBusy) {
    {
        // statusText is written under the unit's lock, which is the same lock the cycle reads it
        // under.
        std::lock_guard guard(unit->lock);
        unit->statusText = "READY";
    }
    receive(std::string("--caller 0x42 --autoloader ") + kUnitId + " --status");
    cycle.runOnce();
    unit->busy = true;
    receive(std::string("--caller 0x42 --autoloader ") + kUnitId + " --status");
    cycle.runOnce();
    // Each status command gets "OK" first and then its answer, so the answers sit at indexes 1 and
    // 3.
    ASSERT_EQ(reports.answers.size(), 4u);
    EXPECT_EQ(reports.answers[1].second, "READY");
    EXPECT_EQ(reports.answers[3].second, "BUSY");
}

// The first pass dispatches the command and checks it once, still unfinished, so it stays queued.
// The second pass does not dispatch again; its check finds "DONE" and removes the command. That
// gives one dispatch and two checks.
TEST_F(CommandCycleTest, AcceptedActionIsAnsweredOkAndLaterWithItsResult) {
    receive(std::string("--caller 0x42 --autoloader ") + kUnitId + " --action use");
    cycle.runOnce();
    EXPECT_EQ(reports.answers.size(), 1u);
    EXPECT_EQ(reports.answers[0].second, "OK");
    EXPECT_EQ(queue.size(), 1u);

    unitDispatch.finishNow = true;
    cycle.runOnce();
    EXPECT_EQ(unitDispatch.dispatches, 1);
    EXPECT_EQ(unitDispatch.completionChecks, 2);
    ASSERT_EQ(reports.answers.size(), 2u);
    EXPECT_EQ(reports.answers[1].second, "DONE");
    EXPECT_EQ(queue.size(), 0u);
}

// A Waiting outcome is dispatched again on every pass. Its "OK" goes out only once, and the
// command stays queued.
TEST_F(CommandCycleTest, WaitingCommandStaysQueuedAndIsTriedAgain) {
    unitDispatch.outcome = DispatchOutcome::Waiting;
    receive(std::string("--caller 0x42 --autoloader ") + kUnitId + " --command AT+?");
    cycle.runOnce();
    cycle.runOnce();
    EXPECT_EQ(unitDispatch.dispatches, 2);
    EXPECT_EQ(reports.answers.size(), 1u);  // only the "OK"
    EXPECT_EQ(queue.size(), 1u);
}

// A refusal comes after the "OK" already sent, and the command leaves the queue in the same pass.
TEST_F(CommandCycleTest, RefusedDispatchIsAnsweredAfterOkAndLeaves) {
    unitDispatch.outcome = DispatchOutcome::Refused;
    receive(std::string("--caller 0x42 --autoloader ") + kUnitId + " --action release");
    cycle.runOnce();
    ASSERT_EQ(reports.answers.size(), 2u);
    EXPECT_EQ(reports.answers[0].second, "OK");
    EXPECT_EQ(reports.answers[1].second,
              "ERROR 038: Cannot send command to the non-registered autoloader");
    EXPECT_EQ(queue.size(), 0u);
}

// The caller watch runs even on an empty queue, so two passes mean two watches.
TEST_F(CommandCycleTest, CallerWatchRunsAfterEveryPass) {
    cycle.runOnce();
    receive("--caller 0x42 --close");
    cycle.runOnce();
    EXPECT_EQ(unitDispatch.callerWatches, 2);
}

}  // namespace
}  // namespace lodestack::traybot
