// The evaluation of the unit list: facts taken from the records, written back, and
// the decisions about chained units published on them.
#include <gtest/gtest.h>

#include "platform/ini/ini.h"
#include "platform/virtual/autoloader_models.h"
#include "traybot/actions/tests/sim_rig.h"
#include "traybot/actions/unit_facts.h"
#include "traybot/evaluation/unit_evaluator.h"
#include "traybot/tests/unit_fixtures.h"

namespace lodestack::traybot {
namespace {

constexpr const char* kMasterId = "20240101000001";
constexpr const char* kSlaveId = "20240101000002";

class UnitEvaluatorTest : public ::testing::Test {
protected:
    UnitEvaluatorTest() {
        // The master chains to the slave through its second item; the items are set under the
        // master's lock.
        master =
            rig.addUnit({"master", autoloader::kPrinterUnitProduct, kMasterId, 0, kKindMaster});
        slave = rig.addUnit({"slave", 0x0945, kSlaveId});
        std::lock_guard guard(master->lock);
        master->items = {testing::printer(251), testing::chained(251, slave)};
    }
    std::string registryValue(const char* unit, const char* key) {
        return ini::readString(rig.store.registryFile(), unit, key, "<none>");
    }

    testing::SimRig rig;
    std::shared_ptr<TDTXList> master;
    std::shared_ptr<TDTXList> slave;
    UnitEvaluator evaluator{rig.units, rig.ports};
};

TEST_F(UnitEvaluatorTest, MasterTakesItsSlaveAndBothArePublished) {
    // One pass over the list accepts the slave and publishes the master, READY and with the slave
    // named.
    evaluator.evaluateAll();
    EXPECT_EQ(kindOf(*master), 5);
    EXPECT_EQ(kindOf(*slave), kKindSlave);
    EXPECT_EQ(registryValue(kSlaveId, "Application"), kMasterId);
    EXPECT_EQ(registryValue(kMasterId, "Model"), "Carrow Twin R1B");
    EXPECT_EQ(rig.fileValue(*master, kMasterId, "SLAVE1"), kSlaveId);
    EXPECT_EQ(rig.fileStatus(*master), "READY");
    EXPECT_TRUE(master->ready);

    evaluator.evaluateAll();  // the slave's own evaluation sees it is one now
    // Now a slave, it has no OK bins and names its master as its application.
    EXPECT_EQ(rig.fileValue(*slave, kSlaveId, "Application"), kMasterId);
    EXPECT_EQ(rig.fileValue(*slave, kSlaveId, "OK_Bin"), "0");
    std::lock_guard guard(slave->lock);
    EXPECT_TRUE(slave->application.empty());
}

TEST_F(UnitEvaluatorTest, UnitsUnderCheckOrUnidentifiedAreLeftAlone) {
    // A unit under check and an unidentified one are both skipped: the master keeps its kind and
    // publishes no model, and the slave writes no file value.
    master->checking = true;
    slave->identified = false;
    evaluator.evaluateAll();
    EXPECT_EQ(kindOf(*master), kKindMaster);
    EXPECT_EQ(registryValue(kMasterId, "Model"), "<none>");
    EXPECT_EQ(rig.fileValue(*slave, kSlaveId, "Writer"), "<none>");
}

}  // namespace
}  // namespace lodestack::traybot
