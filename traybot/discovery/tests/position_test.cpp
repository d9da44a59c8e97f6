// Position checks of drives on a unit's hub, and the pairing of stand-alone drives
// with separate-drive units.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/virtual/autoloader_models.h"
#include "sim/simrobot/unit_state.h"
#include "traybot/discovery/tests/discovery_fixture.h"

namespace lodestack::traybot::testing {
namespace {

using PositionTest = DiscoveryTest;

// Lists drive letter and position of every drive item in item order, read under the unit's lock.
std::vector<std::pair<std::string, std::uint8_t>> drivePositions(TDTXList& unit) {
    std::lock_guard guard(unit.lock);
    std::vector<std::pair<std::string, std::uint8_t>> positions;
    for (const TItemList& item : unit.items) {
        if (item.type == kItemDrive) {
            positions.emplace_back(item.driveLetter, item.position);
        }
    }
    return positions;
}

TEST_F(PositionTest, EachDriveTakesTheSlotWhoseTraySensorSeesItOpen) {
    sims.add("a", unitOf(0x0903, "20240131235959"));
    // Drives listed in the other order than their slots.
    sims.editPort("a", 2, "Device", "sim:a-d2");
    sims.editPort("a", 3, "Device", "sim:a-d1");
    cycle();

    const auto unit = onlyUnit();
    ASSERT_TRUE(unit);
    // Positions follow the sensor that saw the open tray, not the port order: the port 2 drive
    // gets slot 2 and the port 3 drive slot 1, and both trays end closed.
    EXPECT_EQ(drivePositions(*unit), (std::vector<std::pair<std::string, std::uint8_t>>{
                                         {"sim:a-d2", 2}, {"sim:a-d1", 1}}));
    EXPECT_FALSE(trayIsOpen("sim:a-d1"));
    EXPECT_FALSE(trayIsOpen("sim:a-d2"));
}

TEST_F(PositionTest, DriveThatNoSensorSeesIsNotInTheUnitAndStaysOpen) {
    // The unplugged unit's drive is put on port 2 of unit a; no sensor of a sees its tray, so it
    // is marked not in the unit and its tray is left open.
    sims.add("other", unitOf(0x0924, "20230101000000"));
    sims.unplug("other");
    sims.add("a", unitOf(0x0923, "20240131235959"));
    sims.editPort("a", 2, "Device", "sim:other-d1");
    cycle();

    const auto unit = onlyUnit();
    ASSERT_TRUE(unit);
    EXPECT_EQ(
        drivePositions(*unit),
        (std::vector<std::pair<std::string, std::uint8_t>>{{"sim:other-d1", kPositionNotInUnit}}));
    EXPECT_TRUE(trayIsOpen("sim:other-d1"));
}

TEST_F(PositionTest, TrayThatDoesNotCloseMarksTheDriveFaulty) {
    sims.add("a", unitOf(0x0923, "20240131235959"));
    // With every close failing, the slot is still recorded before the close, and the failed close
    // then sets fault.
    trays.closeFails = true;
    cycle();

    const auto unit = onlyUnit();
    ASSERT_TRUE(unit);
    std::lock_guard guard(unit->lock);
    EXPECT_EQ(unit->items.at(0).position, 1);
    EXPECT_TRUE(unit->items.at(0).fault);
}

TEST_F(PositionTest, DriveOfAModelWithoutTraySensorsIsDriveOne) {
    // Product 0x0924 has no tray sensor rows, so its drive becomes drive 1 with only one open, one
    // pause and one close.
    sims.add("a", unitOf(0x0924, "20240131235959"));
    cycle();

    const auto unit = onlyUnit();
    ASSERT_TRUE(unit);
    EXPECT_EQ(drivePositions(*unit),
              (std::vector<std::pair<std::string, std::uint8_t>>{{"sim:a-d1", 1}}));
    EXPECT_EQ(trays.calls, (std::vector<std::string>{"open sim:a-d1", "close sim:a-d1"}));
    // The pause between open and close is exactly 500 ms of fake-clock sleep.
    EXPECT_EQ(clock.slept, std::chrono::milliseconds(500));
}

TEST_F(PositionTest, UnitOfProduct0945PairsWithTheStandAloneDriveItOpens) {
    // The separate-drive product's drive is found as a stand-alone drive; pairing moves it into
    // the unit's items at position 1, leaving no unpaired drive and no pairing running.
    sims.add("a", unitOf(0x0945, "20240131235959"));
    cycle();

    const auto unit = onlyUnit();
    ASSERT_TRUE(unit);
    EXPECT_TRUE(unit->identified);
    EXPECT_FALSE(unit->checking);
    EXPECT_FALSE(events.pairingRuns());
    EXPECT_TRUE(events.unpairedDrives().empty());
    {
        std::lock_guard guard(unit->lock);
        ASSERT_EQ(unit->items.size(), 1u);
        EXPECT_EQ(unit->items[0].driveLetter, "sim:a-d1");
        EXPECT_EQ(unit->items[0].position, 1);
        EXPECT_EQ(unit->items[0].model, "simusb:a-usb3&1");
    }
    EXPECT_FALSE(trayIsOpen("sim:a-d1"));

    // The drive stays the unit's through later scans.
    sims.add("b", unitOf(0x0924, "20230101000000"));
    cycle();
    std::lock_guard guard(unit->lock);
    // A later scan must neither add nor drop the paired drive.
    EXPECT_EQ(unit->items.size(), 1u);
}

TEST_F(PositionTest, StandAloneDriveOfNoWaitingUnitStaysUnpaired) {
    // A drive whose unit is gone, and a unit whose drive is gone.
    sims.add("foreign", unitOf(0x0945, "20230101000000"));
    std::filesystem::remove(usb::simUsbFolder() / "foreign.ini");
    sims.add("a", unitOf(0x0945, "20240131235959"));
    std::filesystem::remove(usb::simUsbFolder() / "a-usb3.ini");
    cycle();

    const auto unit = onlyUnit();
    ASSERT_TRUE(unit);
    // The foreign drive's tray opens but no waiting unit reads "out", so it closes and stays
    // unpaired, while unit a is still finished and identified without a drive.
    EXPECT_TRUE(unit->identified) << "identified when the pairing ends without a drive";
    EXPECT_FALSE(unit->checking);
    {
        std::lock_guard guard(unit->lock);
        EXPECT_TRUE(unit->items.empty());
    }
    ASSERT_EQ(events.unpairedDrives().all().size(), 1u);
    EXPECT_EQ(events.unpairedDrives().all()[0].driveLetter, "sim:foreign-d1");
    EXPECT_FALSE(trayIsOpen("sim:foreign-d1"));
}

class EveryProductTest : public DiscoveryTest,
                         public ::testing::WithParamInterface<autoloader::ModelRow> {};

// Every model table row: a robot without an ID is identified, and the drive on the k-th place gets
// slot k with its tray closed.
TEST_P(EveryProductTest, IsFoundIdentifiedAndHasItsDrivesPlaced) {
    const autoloader::ModelRow& model = GetParam();
    sims.add("a", unitOf(model.productId));
    cycle();

    const auto unit = onlyUnit();
    ASSERT_TRUE(unit);
    EXPECT_TRUE(unit->identified);
    const auto positions = drivePositions(*unit);
    ASSERT_EQ(positions.size(), model.drives);
    for (std::uint8_t slot = 1; slot <= model.drives; ++slot) {
        EXPECT_EQ(positions[slot - 1].first, "sim:a-d" + std::to_string(slot));
        EXPECT_EQ(positions[slot - 1].second, slot);
        EXPECT_FALSE(trayIsOpen(positions[slot - 1].first));
    }
}

INSTANTIATE_TEST_SUITE_P(ModelTable, EveryProductTest, ::testing::ValuesIn(autoloader::kModelTable),
                         [](const auto& info) {
                             // "Product" plus four uppercase hex digits and the terminator take 12
                             // bytes, which fit the 16-byte buffer for any 16-bit product ID.
                             char name[16];
                             std::snprintf(name, sizeof name, "Product%04X", info.param.productId);
                             return std::string(name);
                         });

}  // namespace
}  // namespace lodestack::traybot::testing
