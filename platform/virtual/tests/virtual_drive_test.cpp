/*
 * Tests of VirtualDrive through its public calls. They cover creation and name checks, blank
 * capacities per disc type, an image going in and out, tray arrivals seen by a window, fault
 * persistence, and the error for a hand-edited bad number.
 */
#include "platform/virtual/virtual_drive.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/fs/file_io.h"
#include "platform/media/disc_types.h"
#include "tests/support/report_window.h"

namespace lodestack::simdev {
namespace {

// This uses EXPECT rather than ASSERT, since gtest's ASSERT returns void and cannot be used in a
// function returning a value.
VirtualDrive makeDrive(const char* name) {
    auto drive = VirtualDrive::create(name, "ACME", "Burner 9000");
    EXPECT_TRUE(drive) << (drive ? "" : drive.error().message);
    return std::move(*drive);
}

TEST(VirtualDrive, StartsWithAnOpenEmptyTrayAndItsIdentification) {
    VirtualDrive drive = makeDrive("dvd1");
    EXPECT_EQ(drive.deviceId(), "sim:dvd1");
    auto state = drive.load();
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->trayOpen);
    EXPECT_FALSE(state->discPresent);
    EXPECT_EQ(state->vendor, "ACME");
    EXPECT_EQ(state->product, "Burner 9000");
    // list() names a drive only once its drive.ini exists, and create writes that file.
    EXPECT_EQ(VirtualDrive::list(), std::vector<std::string>{"dvd1"});
    // A second create with the same name fails because the ini file already exists.
    EXPECT_FALSE(VirtualDrive::create("dvd1", "", ""));
}

TEST(VirtualDrive, RefusesNamesThatAreNotOneFolder) {
    // "a:b" is refused for its colon and "tab\there" for its control character, while a space is
    // allowed.
    for (const char* name : {"", ".", "..", "a/b", "a:b", "tab\there"}) {
        EXPECT_FALSE(VirtualDrive::create(name, "", "")) << name;
    }
    EXPECT_TRUE(VirtualDrive::create("with space", "", ""));
}

struct CapacityCase {
    int type;
    std::uint64_t capacity;
};

class BlankCapacityTest : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(BlankCapacityTest, BlankDiscsGetTheirTypesCapacity) {
    VirtualDrive drive = makeDrive("d");
    ASSERT_TRUE(drive.insertBlank(GetParam().type, std::nullopt));
    auto state = drive.load();
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->trayOpen);
    EXPECT_TRUE(state->discPresent);
    EXPECT_TRUE(state->blank);
    EXPECT_EQ(state->discType, GetParam().type);
    // With no capacity given, insertBlank takes media::defaultCapacity of the type, for example
    // 734003200 bytes for type 2.
    EXPECT_EQ(state->capacity, GetParam().capacity);
    EXPECT_EQ(state->used, 0u);
}

INSTANTIATE_TEST_SUITE_P(Types, BlankCapacityTest,
                         ::testing::Values(CapacityCase{2, 734003200}, CapacityCase{5, 4700372992},
                                           CapacityCase{13, 4700372992},
                                           CapacityCase{15, 8547991552},
                                           CapacityCase{18, 25025314816}));

TEST(VirtualDrive, RefusesNonDiscTypesAndOddCapacities) {
    VirtualDrive drive = makeDrive("d");
    // Types 0, 14 and 23 fail checkDiscType. A capacity of 1000 bytes is not a multiple of 2048,
    // while 50050629632 is, and for type 18 it gives the class BdDl.
    EXPECT_FALSE(drive.insertBlank(14, std::nullopt));
    EXPECT_FALSE(drive.insertBlank(0, std::nullopt));
    EXPECT_FALSE(drive.insertBlank(23, std::nullopt));
    EXPECT_FALSE(drive.insertBlank(18, 1000));
    ASSERT_TRUE(drive.insertBlank(18, 50050629632));
    EXPECT_EQ(media::discClassOf(18, drive.load()->capacity), media::DiscClass::BdDl);
    // loadForInsert refuses while discPresent is set.
    EXPECT_FALSE(drive.insertBlank(18, std::nullopt)) << "a second disc while one is inside";
}

TEST(VirtualDrive, WrittenDiscGoesInAndComesOutAsTheSameBytes) {
    VirtualDrive drive = makeDrive("d");
    // The image files sit beside the Drives folder, in the data folder.
    const auto folder = drivesFolder().parent_path();
    const std::string bytes(3 * 2048, 'x');
    ASSERT_TRUE(fs::writeFileAtomically(folder / "in.iso", bytes));
    ASSERT_TRUE(drive.insertImage(folder / "in.iso", std::nullopt));
    auto state = drive.load();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->used, bytes.size());
    EXPECT_FALSE(state->blank);
    // 6144 bytes fit type 2, the first of discTypeForImage's candidates, so the disc is of class
    // Cd.
    EXPECT_EQ(media::discClassOf(state->discType, state->capacity), media::DiscClass::Cd);

    ASSERT_TRUE(drive.takeDisc(folder / "out.iso"));
    EXPECT_EQ(*fs::readFileBytes(folder / "out.iso"), bytes);
    state = drive.load();
    EXPECT_TRUE(state->trayOpen);
    EXPECT_FALSE(state->discPresent);
    // After takeDisc the drive holds no disc, so a second take fails.
    EXPECT_FALSE(drive.takeDisc(folder / "again.iso"));

    // An explicit type overrides the one chosen from the size.
    ASSERT_TRUE(drive.insertImage(folder / "in.iso", 19));
    EXPECT_EQ(drive.load()->discType, 19);
}

TEST(VirtualDrive, ClosingTheTrayOnADiscTellsEveryWindow) {
    test_support::ReportWindow window("device watch");
    ASSERT_TRUE(window.isOpen());
    VirtualDrive drive = makeDrive("d");
    ASSERT_TRUE(drive.closeTray());  // empty: nothing arrives
    ASSERT_TRUE(drive.insertBlank(5, std::nullopt));
    ASSERT_TRUE(drive.openTray());
    ASSERT_TRUE(drive.closeTray());
    ASSERT_TRUE(drive.closeTray());  // already closed: no new arrival
    // Only two closes find an open tray with a disc and broadcast: the close done by insertBlank,
    // and the one after openTray.
    EXPECT_EQ(window.deviceChanges(), (std::vector<std::string>{"sim:d", "sim:d"}));
}

TEST(VirtualDrive, FaultsPersistUntilCleared) {
    VirtualDrive drive = makeDrive("d");
    ASSERT_TRUE(drive.setFaults({{"write-fail-at", "37"}, {"unreadable", "0:2048"}}));
    ASSERT_TRUE(drive.setFaults({{"unreadable", "4096:2048"}, {"type-flaps", "yes"}}));
    // The unknown key makes the update fail before saving, so the earlier faults stay.
    EXPECT_FALSE(drive.setFaults({{"laser", "off"}}));
    auto state = drive.load();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->faults.writeFailAtPercent, 37);
    EXPECT_EQ(state->faults.unreadable.size(), 2u);
    EXPECT_TRUE(state->faults.typeFlaps);
    ASSERT_TRUE(drive.clearFaults());
    // clearFaults restores every fault to its default, including stallMs.
    EXPECT_EQ(drive.load()->faults, DriveFaults{});
}

TEST(VirtualDrive, HandEditedIniWithBadNumberIsAnErrorNamingIt) {
    VirtualDrive drive = makeDrive("d");
    std::ofstream(drive.iniFile()) << "[Disc]\nPresent=yes\nUsed=lots\n";
    auto state = drive.load();
    // number() records "Disc/Used = lots", and readDriveIni fails with that text in its message.
    ASSERT_FALSE(state);
    EXPECT_NE(state.error().message.find("Used"), std::string::npos);
}

}  // namespace
}  // namespace lodestack::simdev
