// Commands on simulated units, from their arrival to their last answer: the
// registration rules, the disc moves and their failures, and the waits.
#include <gtest/gtest.h>

#include "traybot/actions/tests/command_rig.h"
#include "traybot/actions/unit_facts.h"

namespace lodestack::traybot {
namespace {

using testing::ActionCycleTest;
using testing::Answers;
using testing::kCaller;
using testing::kOtherCaller;
using testing::kUnitId;

// The caller registers with use, runs four moves that each answer OK then DONE, and then releases
// the unit.
TEST_F(ActionCycleTest, UnattendedDiscCycleAnswersOkThenDone) {
    use();
    EXPECT_EQ(registryValue("Application"), kCaller);
    EXPECT_EQ(rig.fileValue(*unit, kUnitId, "Application"), kCaller);
    for (const char* move :
         {"--action load --from IN1 --to CD1", "--action unload --from CD1 --to OK1",
          "--action load --from IN1 --to CD1", "--action reject --from CD1 --to NG1"}) {
        EXPECT_EQ(run(move), (Answers{"OK", "DONE"})) << move;
        EXPECT_FALSE(unit->busy) << move;
    }
    EXPECT_EQ(run("--action release"), (Answers{"OK", "DONE"}));
    EXPECT_EQ(registryValue("Application"), "");
    EXPECT_EQ(rig.fileValue(*unit, kUnitId, "Application"), "");
    // The unit starts with the layout's default of 10 discs. Two loads leave 8, and the one unload
    // and the one reject each put a single disc in the output and reject bins.
    EXPECT_EQ(rig.sim("unit1").input.size(), 8u);
    EXPECT_EQ(rig.sim("unit1").output.size(), 1u);
    EXPECT_EQ(rig.sim("unit1").reject.size(), 1u);
    EXPECT_EQ(rig.fileStatus(*unit), "READY");
    // An empty log shows that no tray error was written during the whole cycle.
    EXPECT_TRUE(rig.log.lines.empty());
}

// A load sent before any use is refused with 038.
TEST_F(ActionCycleTest, RegistrationDecidesWhoMayCommandTheUnit) {
    EXPECT_EQ(run("--action load --from IN1 --to CD1"),
              (Answers{"OK", "ERROR 038: Cannot send command to the non-registered autoloader"}));
    use();
    // A second use is refused with 040 even though it comes from the caller that already holds the
    // unit.
    EXPECT_EQ(run("--action use"),
              (Answers{"OK", "ERROR 040: This autoloader is in use by another application"}));
    EXPECT_EQ(run("--action release", kOtherCaller),
              (Answers{"OK",
                       "ERROR 039: Cannot send command to the autoloader registered by another "
                       "application"}));
    EXPECT_EQ(registryValue("Application"), kCaller);
    // All three refused commands leave the holder unchanged and move no disc, so the input bin
    // still holds 10.
    EXPECT_EQ(rig.sim("unit1").input.size(), 10u);
}

TEST_F(ActionCycleTest, StatusAnswersBusyAndRawCommandWaitsWhileAMoveRuns) {
    use();
    send("--action load --from IN1 --to CD1");
    // The launcher holds the load's worker without running it, yet the unit already reads busy.
    cycle.runOnce();
    ASSERT_TRUE(unit->busy);
    send("--status");
    send("--command AT+?");
    reports.answers.clear();
    cycle.runOnce();
    // The status query gets OK then BUSY, and the raw command gets only its OK while it waits in
    // the queue behind the move.
    EXPECT_EQ(reports.answers, (Answers{"OK", "BUSY", "OK"}));
    EXPECT_EQ(queue.size(), 2u);  // the move and the waiting raw command

    rig.launcher.runAll();
    reports.answers.clear();
    // The move's worker runs first, so this cycle answers DONE. The raw command is dispatched only
    // now, and its reply arrives after its own worker has run.
    cycle.runOnce();  // the move is answered, the raw command goes to its worker
    rig.launcher.runAll();
    cycle.runOnce();
    ASSERT_EQ(reports.answers.size(), 2u);
    EXPECT_EQ(reports.answers[0], "DONE");
    EXPECT_NE(reports.answers[1].find("STATUS{E0000}"), std::string::npos);
    EXPECT_EQ(queue.size(), 0u);
}

struct MoveFailure {
    const char* name;
    std::function<void(ActionCycleTest&)> arrange;
    const char* move;
    const char* answer;
    const char* fileStatus;
    const char* logLine;  // empty: none
    bool staysReady;
};

class MoveFailures : public ActionCycleTest, public ::testing::WithParamInterface<MoveFailure> {
public:
    // This fixture runs a successful load first, so the drive holds a disc when a case needs to
    // unload one.
    static void loadOnce(ActionCycleTest& test) {
        ASSERT_EQ(test.run("--action load --from IN1 --to CD1"), (Answers{"OK", "DONE"}));
    }
};

TEST_P(MoveFailures, AnswerStatusAndLogTellWhatFailed) {
    const MoveFailure& c = GetParam();
    use();
    c.arrange(*this);
    EXPECT_EQ(run(c.move), (Answers{"OK", c.answer}));
    EXPECT_EQ(rig.fileStatus(*unit), c.fileStatus);
    if (*c.logLine) {
        EXPECT_EQ(rig.log.lines, (std::vector<std::string>{c.logLine}));
    } else {
        EXPECT_TRUE(rig.log.lines.empty());
    }
    // A failure that leaves the unit ready keeps the status text READY. A failure that clears
    // ready shows the same text the status file holds.
    EXPECT_EQ(bool(unit->ready), c.staysReady);
    // A unit that can go on keeps its status text; one that cannot shows the failure.
    EXPECT_EQ(statusTextOf(*unit), c.staysReady ? "READY" : c.fileStatus);
    EXPECT_FALSE(unit->busy);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveFailures,
    ::testing::Values(
        MoveFailure{"EmptyInputBin",
                    [](ActionCycleTest& t) { t.rig.sim("unit1").faults.emptyInput = true; },
                    "--action load --from IN1 --to CD1", "NODISC", "NODISC", "", true},
        MoveFailure{"DiscAlreadyInTray", [](ActionCycleTest& t) { t.putDiscInDrive(); },
                    "--action load --from IN1 --to CD1", "TRAYDISC", "TRAYDISC", "", true},
        MoveFailure{"PickFailsThreeTimes",
                    [](ActionCycleTest& t) {
                        // The disc is loaded before the pick fault is set, so only the unload
                        // meets the fault.
                        MoveFailures::loadOnce(t);
                        t.rig.sim("unit1").faults.pickFails = true;
                    },
                    "--action unload --from CD1 --to OK1",
                    "ERROR 043: Failed to pick up the disc from RW drive tray",
                    "ERROR 043: Failed to pick up the disc from RW drive tray", "", true},
        MoveFailure{"TrayDoesNotClose",
                    [](ActionCycleTest& t) { t.rig.sim("unit1").faults.trayStuck = 1; },
                    "--action load --from IN1 --to CD1", "ERROR 042: Failed to close RW drive tray",
                    "ERROR 042: Failed to close RW drive tray",
                    "[20240101000001] CDROM[sim:unit1-d1] Tray in error", false},
        MoveFailure{"MotorError",
                    [](ActionCycleTest& t) { t.rig.sim("unit1").faults.motorError = true; },
                    "--action load --from IN1 --to CD1", "ERROR 001: Motor failure",
                    "ERROR 001: Motor failure", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The worker waits in one-second sleeps that return at once. On the third such sleep the hook
// clears the fault. By the time the worker ends, the unit is neither busy nor full, yet the answer
// is FULL and the file status is READY.
TEST_F(ActionCycleTest, FullOutputBinAnswersFullUntilTheSimulatorClearsIt) {
    use();
    ASSERT_EQ(run("--action load --from IN1 --to CD1"), (Answers{"OK", "DONE"}));
    rig.sim("unit1").faults.fullBin = true;
    int waits = 0;
    rig.clock.onSleep = [&](std::chrono::milliseconds pause) {
        // The operator empties the bin while the unit waits.
        if (pause == std::chrono::seconds(1) && ++waits == 3) {
            rig.sim("unit1").faults.fullBin = false;
        }
    };
    send("--action unload --from CD1 --to OK1");
    reports.answers.clear();
    cycle.runOnce();
    rig.launcher.runAll();
    EXPECT_FALSE(unit->busy);
    EXPECT_FALSE(unit->full);
    cycle.runOnce();
    EXPECT_EQ(reports.answers, (Answers{"OK", "FULL"}));
    EXPECT_EQ(rig.fileStatus(*unit), "READY");
}

// Setting busy and full by hand makes the next move answer FULL within one cycle pair, not BUSY.
TEST_F(ActionCycleTest, MoveIntoAUnitWaitingOutAFullBinAnswersFull) {
    use();
    ASSERT_EQ(run("--action load --from IN1 --to CD1"), (Answers{"OK", "DONE"}));
    unit->busy = true;
    unit->full = true;
    EXPECT_EQ(run("--action unload --from CD1 --to OK1"), (Answers{"OK", "FULL"}));
}

}  // namespace
}  // namespace lodestack::traybot
