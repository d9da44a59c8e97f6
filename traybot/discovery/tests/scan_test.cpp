// Scans over the simulated topology: units coming and going, the devices on their
// hubs, chained units, and units under check left alone.
#include <gtest/gtest.h>

#include "platform/virtual/autoloader_models.h"
#include "sim/simrobot/hub_file.h"
#include "traybot/discovery/tests/discovery_fixture.h"
#include "traybot/discovery/usb_scan.h"

namespace lodestack::traybot::testing {
namespace {

using ScanTest = DiscoveryTest;

// After the first cycle the unit is identified. The unit was built with an empty robot ID, yet the
// ID expected later is kFakeClockId.
TEST_F(ScanTest, UnpluggedUnitGoesOfflineAndComesBackWithTheSameId) {
    sims.add("a", unitOf(0x0923));
    cycle();
    const auto first = onlyUnit();
    ASSERT_TRUE(first && first->identified);

    // Unplugging removes the unit's hub files. The next cycle therefore finds no controller, and
    // removeVanishedUnits drops the record, its grid row and its registry "Online" state.
    sims.unplug("a");
    cycle();
    EXPECT_TRUE(units.all().empty());
    EXPECT_TRUE(rowIds().empty());
    const std::string file = statusFile(std::string(kFakeClockId));
    EXPECT_NE(file.find("\nOnline=offline\n"), std::string::npos) << file;
    // The empty "Application" value written by publishUnplugged appears in the status file as a
    // single space.
    EXPECT_NE(file.find("\nApplication= \n"), std::string::npos) << file;
    EXPECT_EQ(registryValue(std::string(kFakeClockId), "Online"), "offline");

    sims.plug("a");
    cycle();
    const auto second = onlyUnit();
    ASSERT_TRUE(second);
    // The old record was removed on unplug, so plugging in again creates a new TDTXList. It must
    // still carry the same robot ID and row.
    EXPECT_NE(second, first) << "a new record";
    EXPECT_EQ(second->robotId, kFakeClockId);
    EXPECT_EQ(registryValue(std::string(kFakeClockId), "Online"), "online");
    EXPECT_EQ(rowIds(), std::vector<std::string>{std::string(kFakeClockId)});
}

TEST_F(ScanTest, DevicesOnTheUnitsHubBecomeItsItems) {
    // The master's items must come out sorted by port: its drive, its printer, and then the hub of
    // the chained slave.
    auto master = unitOf(autoloader::kPrinterUnitProduct, "20240131000001");
    master.drives = 1;  // a drive on a unit without drive slots
    master.chained = {"slave"};
    auto slave = unitOf(0x0923, "20240131000002");
    slave.slave = true;
    // The slave's hub must be among the hubs listed in this scan. Otherwise chainedUnitItem makes
    // no item for it.
    sims.add("slave", slave);
    sims.add("master", master);
    cycle();

    const auto masterUnit = units.findByRobotId("20240131000001");
    const auto slaveUnit = units.findByRobotId("20240131000002");
    ASSERT_TRUE(masterUnit && slaveUnit);
    std::lock_guard guard(masterUnit->lock);
    const auto& items = masterUnit->items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].type, kItemDrive);
    EXPECT_EQ(items[0].port, 2);
    EXPECT_EQ(items[0].driveLetter, "sim:master-d1");
    // The drive has no slot on this product, so its position is kPositionNoSlot rather than
    // kPositionNotProbed.
    EXPECT_EQ(items[0].position, kPositionNoSlot);
    EXPECT_EQ(items[1].type, kItemPrinter);
    EXPECT_EQ(items[1].name, "master Disc Printer");
    EXPECT_EQ(items[1].model, "Lodestack Simulated Disc Printer");
    EXPECT_EQ(items[2].type, kItemChainedUnit);
    EXPECT_EQ(items[2].name, simrobot::hubPath("slave"));
    // refreshChainLinks sets linkedUnit by matching the item's name, the downstream hub path, to
    // the slave unit's hubPath.
    EXPECT_EQ(items[2].linkedUnit, slaveUnit);
    EXPECT_EQ(std::count(trays.calls.begin(), trays.calls.end(), "open sim:master-d1"), 0)
        << "drives without a slot are not probed";
}

// clearPresence skips a unit whose checking flag is set. Such a unit stays present even with its
// hub gone, and is removed only once the flag is cleared.
TEST_F(ScanTest, UnitUnderCheckIsNeitherClearedNorRemovedAndTheScanRepeats) {
    sims.add("a", unitOf(0x0923, "20240131235959"));
    cycle();
    const auto unit = onlyUnit();
    ASSERT_TRUE(unit);

    unit->checking = true;  // as while a check thread runs
    sims.unplug("a");
    cycle();
    EXPECT_EQ(units.all().size(), 1u);
    EXPECT_TRUE(unit->present);

    sims.plug("a");
    // unitOfController returns null for a checked unit and sets m_stoppedAtCheckedUnit, so
    // UsbScan::run reports that the scan should be repeated.
    cycle();  // the hub walk stops at the unit under check
    unit->checking = false;
    sims.unplug("a");
    cycle();
    // With checking cleared, clearPresence now marks the unit and its items absent. Nothing marks
    // them again, so removeVanishedUnits erases every item and then the unit.
    EXPECT_TRUE(units.all().empty());
}

// rfind finds the last ';'. "Robot;" therefore yields the empty text after it, and a description
// with no ';' is kept whole.
TEST(DescriptionText, KeepsTheTextAfterTheLastSemicolon) {
    EXPECT_EQ(descriptionText("a;b;Robot"), "Robot");
    EXPECT_EQ(descriptionText("Robot"), "Robot");
    EXPECT_EQ(descriptionText("Robot;"), "");
}

}  // namespace
}  // namespace lodestack::traybot::testing
