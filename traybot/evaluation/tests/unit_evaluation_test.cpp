// One unit's evaluation as pure logic: slots, settling, slaves, model names, the
// status text with its ready flag and what goes to the status file and registry.
#include <gtest/gtest.h>

#include "platform/virtual/autoloader_models.h"
#include "traybot/evaluation/evaluation_facts.h"
#include "traybot/tests/unit_fixtures.h"

namespace lodestack::traybot {
namespace {

constexpr const char* kId = "20240101000001";
constexpr const char* kSlaveId = "20240101000002";

// Builds a stand-alone unit by default, with status lines that open its own section. "INITIAL" is
// no known state, so readyAfter leaves ready untouched until a rule sets a known text.
UnitFacts unitFacts(std::uint16_t productId, std::vector<TItemList> items,
                    std::uint8_t kind = kKindStandAlone) {
    UnitFacts facts;
    facts.productId = productId;
    facts.kind = kind;
    facts.robotId = kId;
    facts.statusText = "INITIAL";
    facts.items = std::move(items);
    facts.statusLines = {std::string("[") + kId + "]", "Model= ", "Status=INITIAL"};
    return facts;
}

// The value of "key=" in a section of the status lines; "<none>" when missing.
std::string fileValue(const UnitFacts& facts, const std::string& section, const std::string& key) {
    // The section is tracked from the last header seen. A key matches only with its "=", so asking
    // for "No1" skips "No1_Status". The first match wins, e.g. "Status=READY" gives "READY".
    bool inSection = false;
    for (const std::string& line : facts.statusLines) {
        if (line.starts_with('[')) {
            inSection = line == "[" + section + "]";
        } else if (inSection && line.starts_with(key + "=")) {
            return line.substr(key.size() + 1);
        }
    }
    return "<none>";
}

std::string registryValue(const EvaluationOutcome& outcome, const std::string& subkey,
                          const std::string& name) {
    // Scans backwards so the last value written for the subkey and name wins; unit-level values
    // use an empty subkey.
    for (auto value = outcome.registry.rbegin(); value != outcome.registry.rend(); ++value) {
        if (value->subkey == subkey && value->name == name) {
            return value->value;
        }
    }
    return "<none>";
}

// Evaluates until something is published or `limit` evaluations ran.
struct Evaluations {
    EvaluationOutcome outcome;
    int evaluations = 0;
};
Evaluations evaluateUntilPublished(UnitFacts& facts, ChainedFacts& chained, int limit = 200) {
    Evaluations run;
    // Each pass replaces the outcome. On return it is either the publishing one, or the last one
    // at the limit with published false. evaluations includes the publishing pass.
    while (run.evaluations < limit && !run.outcome.published) {
        run.outcome = evaluateUnit(facts, chained);
        ++run.evaluations;
    }
    return run;
}

TItemList faultyDrive(std::uint8_t slot, std::string id) {
    TItemList item = testing::drive(slot, std::move(id));
    // A set fault stands for a tray that failed its check, which makes driveStatus move the drive
    // to the failed slot.
    item.fault = true;
    return item;
}

struct DriveCase {
    const char* name;
    std::uint16_t productId;
    std::uint8_t kind;
    std::vector<TItemList> items;
    int evaluations;  // until the first publication
    const char* status;
    bool ready;
    const char* no1Status;
};

class DriveUnits : public ::testing::TestWithParam<DriveCase> {};

TEST_P(DriveUnits, SettleAndPublishTheirDriveState) {
    const DriveCase& c = GetParam();
    UnitFacts facts = unitFacts(c.productId, c.items, c.kind);
    ChainedFacts chained;
    const Evaluations run = evaluateUntilPublished(facts, chained);
    // Configurations that match their model publish on the first pass; the others publish only
    // when settling runs out, after 90 passes here.
    EXPECT_EQ(run.evaluations, c.evaluations);
    EXPECT_EQ(facts.statusText, c.status);
    EXPECT_EQ(facts.ready, c.ready);
    EXPECT_EQ(fileValue(facts, kId, "Status"), c.status);
    EXPECT_EQ(fileValue(facts, "Writer", "No1_Status"), c.no1Status);
    // Either way, settling has ended once something was published.
    EXPECT_EQ(facts.settleCount, 0);
}

// The last case publishes on the first pass. The drive in slot 1 completes the model, publishing
// moves it to the failed slot, and the status rule then sees one writer with a failed drive,
// giving ERROR 008.
INSTANTIATE_TEST_SUITE_P(Cases, DriveUnits,
                         ::testing::Values(DriveCase{"SingleDriveReadyAtOnce",
                                                     0x0923,
                                                     kKindStandAlone,
                                                     {testing::drive(1, "sim:a-d1")},
                                                     1,
                                                     "READY",
                                                     true,
                                                     "ONLINE"},
                                           DriveCase{"TwinDriveUnitWithOneOfflineFails",
                                                     0x0907,
                                                     kKindStandAlone,
                                                     {testing::drive(1, "sim:a-d1")},
                                                     90,
                                                     "ERROR 007: One RW drive offline",
                                                     false,
                                                     "ONLINE"},
                                           DriveCase{"TwinDriveUnitOfTheWarningKindStaysReady",
                                                     0x0903,
                                                     kKindStandAlone,
                                                     {testing::drive(1, "sim:a-d1")},
                                                     90,
                                                     "WARN: One RW drive offline",
                                                     true,
                                                     "ONLINE"},
                                           DriveCase{"SlaveWithoutItsDriveWarns",
                                                     0x0923,
                                                     kKindSlave,
                                                     {},
                                                     90,
                                                     "WARN: One RW drive offline",
                                                     true,
                                                     "OFFLINE"},
                                           DriveCase{"TrayThatDidNotCloseMovesToTheFailedSlot",
                                                     0x0923,
                                                     kKindStandAlone,
                                                     {faultyDrive(1, "sim:a-d1")},
                                                     1,
                                                     "ERROR 008: One RW drive failure",
                                                     false,
                                                     "Tray In Error"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UnitEvaluation, FailedTrayDriveKeepsItsFailedSlotAndLetter) {
    UnitFacts facts = unitFacts(0x0923, {faultyDrive(1, "sim:a-d1")});
    ChainedFacts chained;
    const EvaluationOutcome outcome = evaluateUnit(facts, chained);
    ASSERT_EQ(facts.items.size(), 1u);
    // Publishing cleared the fault and marked the tray as failed, while the letter is still
    // published from the failed slot.
    EXPECT_EQ(facts.items[0].position, kPositionTrayFailed);
    EXPECT_FALSE(facts.items[0].fault);
    EXPECT_EQ(registryValue(outcome, "Writer", "No1"), "sim:a-d1");
    EXPECT_EQ(fileValue(facts, "Writer", "No1"), "sim:a-d1");
}

TEST(UnitEvaluation, UnchangedUnitPublishesNothing) {
    UnitFacts facts = unitFacts(0x0923, {testing::drive(1, "sim:a-d1")});
    ChainedFacts chained;
    ASSERT_TRUE(evaluateUnit(facts, chained).published);
    const auto lines = facts.statusLines;
    // The second pass ends no settling and changes no count or bin, so it returns before anything
    // is written.
    const EvaluationOutcome again = evaluateUnit(facts, chained);
    EXPECT_FALSE(again.published);
    EXPECT_TRUE(again.registry.empty());
    EXPECT_EQ(facts.statusLines, lines);
}

TEST(UnitEvaluation, VanishedDriveIsDroppedAndTheUnitShowsItOffline) {
    UnitFacts facts = unitFacts(0x0923, {testing::drive(1, "sim:a-d1")});
    ChainedFacts chained;
    ASSERT_TRUE(evaluateUnit(facts, chained).published);
    // The drive's absence erases it, and the writer count falling from 1 to 0 makes the pass
    // publish. No writers on this stand-alone unit gives the offline error and an OFFLINE slot.
    facts.items[0].present = false;
    EXPECT_TRUE(evaluateUnit(facts, chained).published);
    EXPECT_TRUE(facts.items.empty());
    EXPECT_EQ(facts.statusText, "ERROR 007: One RW drive offline");
    EXPECT_EQ(fileValue(facts, "Writer", "No1_Status"), "OFFLINE");
    EXPECT_EQ(fileValue(facts, kId, "Writer"), "0");
}

TEST(UnitEvaluation, MotorErrorIsPublishedInsteadOfTheStatus) {
    UnitFacts facts = unitFacts(0x0923, {testing::drive(1, "sim:a-d1")});
    facts.motorError = true;
    // Set beforehand to show that the motor error clears it.
    facts.ready = true;
    ChainedFacts chained;
    evaluateUnit(facts, chained);
    EXPECT_FALSE(facts.ready);
    EXPECT_EQ(fileValue(facts, kId, "Status"), "ERROR 001: Motor failure");
}

TEST(UnitEvaluation, FullBinFoundAtIdentificationIsWaitedOutOnceFinal) {
    UnitFacts facts = unitFacts(0x0923, {testing::drive(1, "sim:a-d1")});
    facts.full = true;
    ChainedFacts chained;
    // The drive completes the model on the first pass, which is therefore final. With the unit
    // ready and full, the file shows FULL while the stored text stays READY, and the unit becomes
    // busy with the full wait raised.
    const EvaluationOutcome outcome = evaluateUnit(facts, chained);
    EXPECT_EQ(fileValue(facts, kId, "Status"), "FULL");
    EXPECT_EQ(facts.statusText, "READY");
    EXPECT_TRUE(facts.busy);
    EXPECT_TRUE(outcome.fullWait);
}

class MasterEvaluation : public ::testing::Test {
protected:
    std::shared_ptr<TDTXList> slave = std::make_shared<TDTXList>();
    // A master on the printer product with one printer and, until a test adds one, no chained
    // link; slave serves only as the key of its chained facts.
    UnitFacts master =
        unitFacts(autoloader::kPrinterUnitProduct, {testing::printer(251)}, kKindMaster);
    ChainedFacts chained;
};

TEST_F(MasterEvaluation, WithoutSlaveShowsErrorOnceItsSettlingRanOut) {
    // No slave is accepted, so kindNow stays at kKindMaster and the configuration never completes;
    // only the end of settling publishes. With its printer count matched, the master rule gives
    // the missing-slave error.
    const Evaluations run = evaluateUntilPublished(master, chained);
    EXPECT_EQ(run.evaluations, 90);
    EXPECT_EQ(fileValue(master, kId, "Model"), "Carrow R1");
    EXPECT_EQ(registryValue(run.outcome, "", "Model"), "Carrow R1");
    EXPECT_EQ(master.statusText, "ERROR 002: No slave unit found");
    EXPECT_FALSE(master.ready);
    EXPECT_EQ(fileValue(master, kId, "IN_Bin"), "0");
    EXPECT_EQ(fileValue(master, "Printer", "PRN_Status"), "READY");
}

TEST_F(MasterEvaluation, AcceptsASingleDriveSlaveAndNamesIt) {
    // The link to the slave is the second item, so it is items[1].
    master.items.push_back(testing::chained(251, slave));
    chained[slave.get()] = ChainedUnitFacts{0x0945, kKindStandAlone, false, true, kSlaveId, 1};
    const Evaluations run = evaluateUntilPublished(master, chained);
    // An accepted single-drive slave lifts kindNow to kKindOneSlave, and with the printer matched
    // the first pass completes settling.
    EXPECT_EQ(run.evaluations, 1);
    EXPECT_EQ(master.kind, 5);
    EXPECT_EQ(master.items[1].position, 1);
    EXPECT_EQ(fileValue(master, kId, "Model"), "Carrow Twin R1B");
    // The slave line is expected right after the model line.
    EXPECT_EQ(master.statusLines[2], std::string("SLAVE1=") + kSlaveId);
    EXPECT_EQ(fileValue(master, kId, "IN_Bin"), "1");
    EXPECT_EQ(registryValue(run.outcome, "", "NG_Bin"), "1");
    EXPECT_EQ(master.statusText, "READY");
    ASSERT_EQ(run.outcome.slaves.size(), 1u);
    EXPECT_TRUE(run.outcome.slaves[0].attached);
    EXPECT_EQ(chained[slave.get()].kind, kKindSlave);
}

TEST_F(MasterEvaluation, DetachesAChainedUnitItCannotTakeAndDropsItsSlaveLine) {
    master.items.push_back(testing::chained(1, slave));
    chained[slave.get()] = ChainedUnitFacts{0x0945, kKindStandAlone, false, true, kSlaveId, 1};
    ASSERT_TRUE(evaluateUntilPublished(master, chained).outcome.published);
    // The unit behind the hub is now one no master takes as a slave.
    chained[slave.get()].productId = 0x0924;
    // The slave no longer fits either rule. Having been made a slave with a registry key, it is
    // detached rather than merely skipped.
    const EvaluationOutcome outcome = evaluateUnit(master, chained);
    ASSERT_EQ(outcome.slaves.size(), 1u);
    EXPECT_FALSE(outcome.slaves[0].attached);
    EXPECT_EQ(master.items[1].position, kPositionNotProbed);
    // With the slave gone, kindNow falls back to kKindMaster, and the master's recorded kind is
    // expected to follow it.
    EXPECT_EQ(master.kind, kKindMaster);
    EXPECT_EQ(fileValue(master, kId, "Model"), "Carrow R1");
    for (const std::string& line : master.statusLines) {
        EXPECT_EQ(line.find("SLAVE"), std::string::npos) << line;
    }
}

TEST(UnitEvaluation, TwinDriveSlaveFollowsTheUseModeOfItsHeldMaster) {
    UnitFacts facts =
        unitFacts(0x0903, {testing::drive(1, "sim:a-d1"), testing::drive(2, "b")}, kKindSlave);
    // A held unit chaining here makes this slave switch to use mode and become busy; as a slave
    // its OK bin count is 0.
    facts.heldUnitsChainingHere = 1;
    ChainedFacts chained;
    const EvaluationOutcome outcome = evaluateUnit(facts, chained);
    EXPECT_EQ(outcome.modeSwitch, EvaluationOutcome::ModeSwitch::Use);
    EXPECT_TRUE(facts.busy);
    EXPECT_EQ(facts.okBins, 0);
}

}  // namespace
}  // namespace lodestack::traybot
