// The workers behind "initial", "use", the two-step moves, printing and the waits
// that hold a unit after its answer.
#include <gtest/gtest.h>

#include "platform/virtual/autoloader_models.h"
#include "traybot/actions/action_thread.h"
#include "traybot/actions/tests/command_rig.h"
#include "traybot/actions/unit_facts.h"
#include "traybot/actions/unit_watch.h"
#include "traybot/tests/unit_fixtures.h"

namespace lodestack::traybot {
namespace {

using testing::ActionCycleTest;
using testing::Answers;
using testing::kUnitId;

// Fixture for "initial": the unit starts not ready with status text INITIAL, and use() is called
// before each test, so the worker has to make the unit ready itself.
class InitialTest : public ActionCycleTest {
protected:
    InitialTest() {
        unit->ready = false;
        setStatusText(*unit, "INITIAL");
        use();
    }
};

// A working unit answers OK then DONE. It ends ready, with READY both in memory and in the status
// file, and its drive tray is left closed.
TEST_F(InitialTest, MakesAWorkingUnitReady) {
    EXPECT_EQ(run("--action initial"), (Answers{"OK", "DONE"}));
    EXPECT_TRUE(unit->ready);
    EXPECT_EQ(statusTextOf(*unit), "READY");
    EXPECT_EQ(rig.fileStatus(*unit), "READY");
    EXPECT_FALSE(simdev::VirtualDrive::open("unit1-d1")->load()->trayOpen);
}

// With trayStuck set the simulated tray does not close. The second answer turns to Error, the unit
// stays not ready, the status file carries error 042 and the daily log gets exactly one tray line.
TEST_F(InitialTest, TrayThatDoesNotCloseLeavesTheUnitInError) {
    rig.sim("unit1").faults.trayStuck = 1;
    EXPECT_EQ(run("--action initial"), (Answers{"OK", "Error"}));
    EXPECT_FALSE(unit->ready);
    EXPECT_EQ(rig.fileStatus(*unit), "ERROR 042: Failed to close RW drive tray");
    EXPECT_EQ(rig.log.lines,
              (std::vector<std::string>{"[20240101000001] CDROM[sim:unit1-d1] Tray in error"}));
}

// A simulated motor fault sets the unit's motorError flag, and error 001 becomes the saved status.
TEST_F(InitialTest, MotorErrorBecomesTheStatus) {
    rig.sim("unit1").faults.motorError = true;
    EXPECT_EQ(run("--action initial"), (Answers{"OK", "Error"}));
    EXPECT_TRUE(unit->motorError);
    EXPECT_EQ(rig.fileStatus(*unit), "ERROR 001: Motor failure");
}

// With the robot silent the unit is neither made ready nor left busy, so later commands are not
// blocked by it.
TEST_F(InitialTest, SilentRobotIsNotMadeReady) {
    rig.sim("unit1").faults.silent = true;
    EXPECT_EQ(run("--action initial"), (Answers{"OK", "Error"}));
    EXPECT_FALSE(unit->ready);
    EXPECT_FALSE(unit->busy);
}

// The default fixture's unit has no use mode, so "use" starts no worker. The dispatcher answers
// DONE by itself even with a silent robot, and the launcher has nothing waiting.
TEST_F(ActionCycleTest, UseOfAUnitWithoutUseModeIsDoneWithoutTheRobot) {
    rig.sim("unit1").faults.silent = true;
    send("--action use");
    cycle.runOnce();
    EXPECT_EQ(reports.answers, (Answers{"OK", "DONE"}));
    EXPECT_EQ(rig.launcher.waiting(), 0u);
}

// Fixture on product 0x0907, whose drives appear as unit1-d1 and unit1-d2; holdsDisc reads a
// simulated drive's disc flag.
class TwinPickUnit : public ActionCycleTest {
protected:
    TwinPickUnit() : ActionCycleTest(0x0907) { use(); }
    static bool holdsDisc(const char* drive) {
        return simdev::VirtualDrive::open(drive)->load()->discPresent;
    }
};

// Loading CD2 goes by way of the first drive, which must end empty. The input bin then holds 9
// discs, and unloading CD2 puts one disc in the output bin.
TEST_F(TwinPickUnit, LoadsTheSecondDriveThroughTheFirst) {
    EXPECT_EQ(run("--action load --from IN1 --to CD2"), (Answers{"OK", "DONE"}));
    EXPECT_FALSE(holdsDisc("unit1-d1"));
    EXPECT_TRUE(holdsDisc("unit1-d2"));
    EXPECT_EQ(rig.sim("unit1").input.size(), 9u);
    EXPECT_EQ(run("--action unload --from CD2 --to OK1"), (Answers{"OK", "DONE"}));
    EXPECT_EQ(rig.sim("unit1").output.size(), 1u);
}

// This is the reverse path: unloading CD1 passes through the second drive, and both drives end
// empty with one disc in the output bin.
TEST_F(TwinPickUnit, UnloadsTheFirstDriveThroughTheSecond) {
    ASSERT_EQ(run("--action load --from IN1 --to CD1"), (Answers{"OK", "DONE"}));
    EXPECT_EQ(run("--action unload --from CD1 --to OK1"), (Answers{"OK", "DONE"}));
    EXPECT_EQ(rig.sim("unit1").output.size(), 1u);
    EXPECT_FALSE(holdsDisc("unit1-d1"));
    EXPECT_FALSE(holdsDisc("unit1-d2"));
}

// Printer unit with one printer item in slot 1, added under the unit lock because the workers read
// items under that lock.
class PrinterUnit : public ActionCycleTest {
protected:
    PrinterUnit() : ActionCycleTest(autoloader::kPrinterUnitProduct, kKindTwinPrinter) {
        std::lock_guard guard(unit->lock);
        unit->items.push_back(testing::printer(1));
        unit->printerCount = 1;
    }
};

// Shows that loadprint is answered while the print still runs. The second one-second pause of the
// print wait is used to run the queued cycles in between.
TEST_F(PrinterUnit, PrintIsAnsweredWhenItStartsAndHoldsTheUnitUntilDone) {
    use();
    rig.sim("unit1").printerDisc = simrobot::SimDisc{};
    reports.answers.clear();
    send("--action loadprint --from TP1 --to PT1");
    cycle.runOnce();
    // The move, up to its answer; the print wait is the next worker step.
    int waits = 0;
    std::vector<std::string> answersDuringPrint;
    rig.clock.onSleep = [&](std::chrono::milliseconds pause) {
        if (pause == std::chrono::seconds(1) && ++waits == 2) {
            cycle.runOnce();  // answers the print
            send("--action unloadprint --from PT1 --to OK1");
            cycle.runOnce();
            answersDuringPrint = reports.answers;
        }
    };
    rig.launcher.runAll();
    // Once the print sensor reads '0' the unit is freed and PRN_Status becomes DONE. The printer
    // fault stays set to mark the printed disc still waiting.
    EXPECT_EQ(answersDuringPrint, (Answers{"OK", "DONE", "OK", "PRINTING"}));
    EXPECT_FALSE(unit->busy);
    EXPECT_EQ(rig.fileValue(*unit, "Printer", "PRN_Status"), "DONE");
    EXPECT_TRUE(printerFault(*unit, 1));

    reports.answers.clear();
    // Taking the printed disc out from PT1 to OK1 clears the fault and puts one disc in the output
    // bin.
    EXPECT_EQ(run("--action unloadprint --from PT1 --to OK1"), (Answers{"OK", "DONE"}));
    EXPECT_FALSE(printerFault(*unit, 1));
    EXPECT_EQ(rig.sim("unit1").output.size(), 1u);
}

// With the fault set, a move from IN1 is neither a take-out nor a print of the disc already in the
// printer, so it is refused with error 044.
TEST_F(PrinterUnit, PrintedDiscInThePrinterRefusesAnotherPrint) {
    use();
    setPrinterFault(*unit, 1, true);
    EXPECT_EQ(run("--action loadprint --from IN1 --to PT1"),
              (Answers{"OK", "ERROR 044: A printed disc in the printer caddy"}));
}

// TFullThread runs here on a busy, full unit with a silent robot. The failed sensor read ends the
// wait, frees the unit and saves "offline".
TEST_F(ActionCycleTest, FullWaitWhoseSensorFailsShowsTheUnitOffline) {
    unit->busy = true;
    unit->full = true;
    rig.sim("unit1").faults.silent = true;
    TFullThread(rig.ports, unit).run();
    EXPECT_FALSE(unit->busy);
    EXPECT_EQ(rig.fileStatus(*unit), "offline");
}

// A move into a unit whose bin filled during the move. The source stays busy through the
// one-second waits and is freed together with the destination once the bin clears.
TEST(MoveBetweenUnits, SourceOfAMoveIntoAFullUnitIsFreedWhenTheWaitEnds) {
    testing::SimRig rig;
    auto from = rig.addUnit({"from", 0x0923, "20240101000011"});
    auto to = rig.addUnit({"to", 0x0923, "20240101000012"});
    CommandInfo command("move");
    command.action = Action::Unload;
    command.autoloader = command.fromUnit = from;
    command.toUnit = to;
    command.fromPos = Position::In;
    command.fromNumber = 1;
    command.toPos = Position::Ok;
    command.toNumber = 1;
    from->busy = to->busy = true;
    rig.sim("to").faults.fullBin = true;
    to->full = true;  // the destination's bin reported full during the move
    bool sourceHeldDuringWait = false;
    rig.clock.onSleep = [&](std::chrono::milliseconds pause) {
        if (pause == std::chrono::seconds(1)) {
            // Records whether the source was still held at any pause. The bin fault is then
            // cleared so the next status query ends the wait.
            sourceHeldDuringWait = sourceHeldDuringWait || from->busy;
            rig.sim("to").faults.fullBin = false;
        }
    };
    TActionThread(rig.ports, command).run();
    EXPECT_EQ(command.resultText, "FULL");
    EXPECT_TRUE(sourceHeldDuringWait);
    EXPECT_FALSE(from->busy);
    EXPECT_FALSE(to->busy);
    EXPECT_FALSE(to->full);
}

}  // namespace
}  // namespace lodestack::traybot

namespace lodestack::traybot {
namespace {

// One row of the single-step table: the tray state and disc placed before the action, the action
// name, and the expected second answer.
struct SingleStepCase {
    const char* name;
    bool trayOpen;
    bool discInTray;
    const char* action;
    const char* answer;
};

class SingleSteps : public ActionCycleTest, public ::testing::WithParamInterface<SingleStepCase> {};

// The tray is only checked: a step that needs it the other way round is refused.
TEST_P(SingleSteps, CheckTheTrayAndMoveOneDisc) {
    // The tray is opened first so a blank can be inserted, then set to the case's state. The
    // action must leave the tray as it found it. The status file reads READY after DONE, and
    // otherwise holds the answer text itself.
    const SingleStepCase& c = GetParam();
    use();
    auto drive = simdev::VirtualDrive::open("unit1-d1");
    (void)drive->openTray();
    if (c.discInTray) {
        (void)drive->insertBlank(2, std::nullopt);
    }
    (void)(c.trayOpen ? drive->openTray() : drive->closeTray());
    EXPECT_EQ(run(std::string("--action ") + c.action), (Answers{"OK", c.answer}));
    EXPECT_EQ(drive->load()->trayOpen, c.trayOpen);
    EXPECT_EQ(rig.fileStatus(*unit), std::string(c.answer) == "DONE" ? "READY" : c.answer);
}

// Each case is named after its name field, so a failing row is reported by that name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SingleSteps,
    ::testing::Values(SingleStepCase{"DropIntoOpenTray", true, false, "drop", "DONE"},
                      SingleStepCase{"DropOntoClosedTray", false, false, "drop",
                                     "ERROR 041: Failed to open RW drive tray"},
                      SingleStepCase{"DropOntoADisc", true, true, "drop", "TRAYDISC"},
                      SingleStepCase{"PickupFromEmptyTray", true, false, "pickup", "NODISC"},
                      SingleStepCase{"PickupFromLoadedTray", true, true, "pickup", "DONE"},
                      SingleStepCase{"PutdownWithTrayOut", true, false, "putdownb",
                                     "ERROR 042: Failed to close RW drive tray"}),
    [](const auto& info) { return std::string(info.param.name); });

// This product's model does not have exactly one drive, so the dispatcher refuses single steps
// with the invalid-rule text.
TEST_F(TwinPickUnit, SingleStepsNeedAOneDriveUnit) {
    EXPECT_EQ(run("--action drop"), (Answers{"OK", "ERROR 036: Invaild rule"}));
}

}  // namespace
}  // namespace lodestack::traybot
