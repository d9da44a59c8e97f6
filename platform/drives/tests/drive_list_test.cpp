// Which devices count as optical drives and writers, on a fake sysfs tree (as on
// machines without a udev database), from udev properties, and in the virtual
// drives folder.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>

#include "platform/drives/drive_ops.h"
#include "platform/drives/drive_probe.h"
#include "platform/drives/tests/fake_sysfs.h"
#include "platform/drives/tests/property_table.h"
#include "platform/virtual/virtual_drive.h"

namespace lodestack::drives {
namespace {

using testing::FakeSysfs;
using testing::lookupIn;
using testing::Properties;

class DriveListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // sr10 is created before sr2, so the list test sees sorting rather than creation order.
        // Vendor and model keep the blank padding that drives report.
        sys.blockDevice("sr10", "5", "PIONEER ", "BD-RW   BDR-209M");
        sys.blockDevice("sr2", "5", "HL-DT-ST", "DVDRAM GH24NSD1 ");
        sys.blockDevice("sr3", "0", "ATA", "Disk");  // not of the CD-ROM type
        // With no vendor or model, the expected caption falls back to the block name "sr4".
        sys.blockDevice("sr4", "5", "", "");
        ASSERT_TRUE(simdev::VirtualDrive::create("dvd1", "ACME", "Burner 9000"));
    }

    FakeSysfs sys;
};

TEST_F(DriveListTest, ListsRealDrivesInNumberOrderThenVirtualDrives) {
    const auto ops = makeDriveOps(sys.view());
    // Real drives come first in length-then-name order, then the virtual drive. sr3 is absent
    // because its SCSI type is 0. Captions lose their outer blanks but keep the ones inside the
    // model.
    const std::vector<OpticalDrive> expected{
        {"/dev/sr2", "HL-DT-ST DVDRAM GH24NSD1"},
        {"/dev/sr4", "sr4"},
        {"/dev/sr10", "PIONEER BD-RW   BDR-209M"},
        {"sim:dvd1", "ACME Burner 9000"},
    };
    EXPECT_EQ(ops->list(), expected);
}

TEST_F(DriveListTest, OnlyOpticalDrivesDirectlyInDevAndExistingVirtualDrivesAreOptical) {
    const auto ops = makeDriveOps(sys.view());
    // Refused ids are those outside /dev, a nested path, "..", an empty name and sr9, which has no
    // sysfs entry. Virtual ids must name an existing drive and must not climb out with "../".
    const std::vector<std::pair<std::string, bool>> cases{
        {"/dev/sr2", true},     {"/dev/sr10", true}, {"/dev/sr3", false},
        {"/dev/sr9", false},    {"sr2", false},      {"/dev/block/sr2", false},
        {"/dev/", false},       {"/dev/..", false},  {"", false},
        {"sim:dvd1", true},     {"sim:dvd2", false}, {"sim:", false},
        {"sim:../dvd1", false},
    };
    for (const auto& [id, optical] : cases) {
        // Streaming the id names the failing case in the report.
        EXPECT_EQ(ops->isOpticalDrive(id), optical) << id;
    }
}

TEST(DriveListWithoutDevices, AMissingSysfsAndDrivesFolderListNothing) {
    // A root that does not exist raises no error: listing is just empty and no id counts as
    // optical.
    const auto ops = makeDriveOps(SystemView{"/nonexistent/sys", false});
    EXPECT_TRUE(ops->list().empty());
    EXPECT_FALSE(ops->isOpticalDrive("/dev/sr0"));
}

struct PropertyCase {
    const char* what;
    Properties properties;
    // nullopt expects driveFromProperties to return no drive at all.
    std::optional<bool> writable;  // nullopt: not an optical drive
    const char* caption;
};

class UdevDriveProperties : public ::testing::TestWithParam<PropertyCase> {};

TEST_P(UdevDriveProperties, TellWritersFromReadersAndOtherDevices) {
    // Every case uses "sr0" as the block name, which is the caption expected when vendor and model
    // are both missing.
    const auto drive = driveFromProperties("sr0", lookupIn(GetParam().properties));
    // The value is checked for presence before it is read, so a wrong nullopt does not dereference
    // an empty optional.
    ASSERT_EQ(drive.has_value(), GetParam().writable.has_value());
    if (drive) {
        EXPECT_EQ(drive->writable, *GetParam().writable);
        EXPECT_EQ(drive->caption, GetParam().caption);
    }
}

// Cases: underscores in ID_MODEL become spaces in the caption. A recordable disc in a reader does
// not make the drive a writer. A flag set to "0" counts as off. Without ID_CDROM, or with it set
// to "0", there is no drive.
INSTANTIATE_TEST_SUITE_P(
    Cases, UdevDriveProperties,
    ::testing::Values(
        PropertyCase{"dvd writer",
                     {{"ID_CDROM", "1"},
                      {"ID_CDROM_DVD_PLUS_R", "1"},
                      {"ID_VENDOR", "HL-DT-ST"},
                      {"ID_MODEL", "DVDRAM_GH24NSD1"}},
                     true,
                     "HL-DT-ST DVDRAM GH24NSD1"},
        PropertyCase{"blu-ray rewriter only, no names",
                     {{"ID_CDROM", "1"}, {"ID_CDROM_BD_RE", "1"}},
                     true,
                     "sr0"},
        PropertyCase{"reader holding a recordable disc",
                     {{"ID_CDROM", "1"},
                      {"ID_CDROM_DVD", "1"},
                      {"ID_CDROM_MEDIA_DVD_R", "1"},
                      {"ID_MODEL", "DVD-ROM"}},
                     false,
                     "DVD-ROM"},
        PropertyCase{"write flag switched off",
                     {{"ID_CDROM", "1"}, {"ID_CDROM_CD_R", "0"}, {"ID_VENDOR", "TEAC"}},
                     false,
                     "TEAC"},
        PropertyCase{"not a CD-ROM", {{"ID_CDROM_CD_R", "1"}}, std::nullopt, ""},
        PropertyCase{
            "CD-ROM flag off", {{"ID_CDROM", "0"}, {"ID_CDROM_CD_R", "1"}}, std::nullopt, ""}),
    [](const auto& info) {
        // Test names may only hold letters, digits and underscores. "blu-ray rewriter only, no
        // names" becomes "blu_ray_rewriter_only__no_names".
        std::string name = info.param.what;
        for (char& c : name) {
            // The cast to unsigned char keeps negative chars out of isalnum, where they are
            // undefined.
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

}  // namespace
}  // namespace lodestack::drives
