// The system topology on a small sysfs tree laid out as the kernel does: a root
// hub, an autoloader hub with its controller, a drive, a printer and a chained hub.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/fs/folders.h"
#include "platform/usb/usb_topology.h"

namespace lodestack::usb {
namespace {

namespace fsys = std::filesystem;

class FakeSysfs {
public:
    FakeSysfs() : m_root(fs::dataFolder() / "sys") { fsys::remove_all(m_root); }
    const fsys::path& root() const { return m_root; }

    // A USB device below `parent` (a path under devices/), linked from bus/usb/devices.
    using Attributes = std::vector<std::pair<std::string, std::string>>;

    fsys::path device(const fsys::path& parent, const std::string& name,
                      const Attributes& attributes) {
        const fsys::path folder = parent / name;
        for (const auto& [key, value] : attributes) {
            // Each attribute ends with a newline, which sysfsAttribute trims.
            write(folder / key, std::string(value) + "\n");
        }
        // The topology finds devices only through these bus entry links.
        link(folder, m_root / "bus/usb/devices" / name);
        return folder;
    }
    fsys::path devicesRoot() const { return m_root / "devices/pci0000:00/0000:00:14.0"; }

    void write(const fsys::path& file, const std::string& text) {
        fsys::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    void link(const fsys::path& target, const fsys::path& at) {
        fsys::create_directories(at.parent_path());
        // create_directory_symlink throws when the link already exists, which is why the
        // constructor wipes the tree first.
        fsys::create_directory_symlink(target, at);
    }

private:
    fsys::path m_root;
};

FakeSysfs::Attributes hubAttributes(const char* ports) {
    // sysfsAttribute removes the leading blank in " 2.00" before usbVersion parses it.
    return {{"bDeviceClass", "09"}, {"maxchild", ports},  {"idVendor", "05e3"},
            {"idProduct", "0608"},  {"version", " 2.00"}, {"bConfigurationValue", "1"}};
}

class SystemTopologyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tree is usb1 with two ports, then 1-1 with four ports holding a robot, a drive, a
        // printer and the hub 1-1.4. The root hub's port 2 holds 1-2, a USB 3.2 device.
        const auto rootHub = sys.device(sys.devicesRoot(), "usb1", hubAttributes("2"));
        unitHub = sys.device(rootHub, "1-1", hubAttributes("4"));
        sys.device(unitHub, "1-1.1",
                   {{"bDeviceClass", "ff"},
                    {"idVendor", "1723"},
                    {"idProduct", "0923"},
                    {"version", " 2.00"},
                    {"bConfigurationValue", "1"},
                    {"serial", "R1"},
                    {"product", "Carrow Loader"},
                    {"busnum", "1"},
                    {"devnum", "7"}});
        const auto drive = sys.device(unitHub, "1-1.2",
                                      {{"bDeviceClass", "00"},
                                       {"idVendor", "0e8d"},
                                       {"idProduct", "1887"},
                                       {"version", " 2.00"},
                                       {"bConfigurationValue", "1"},
                                       {"serial", "D1"},
                                       {"product", "Mass Storage"}});
        // The SCSI device sits under the drive's interface; type 5 matches the optical type
        // UdevProperties' sysfs reading checks.
        const auto block = drive / "1-1.2:1.0/host3/target3:0:0/3:0:0:0";
        sys.write(block / "type", "5\n");
        sys.write(block / "vendor", "HL-DT-ST\n");
        sys.write(block / "model", "DVDRAM GP65NB60 \n");
        fsys::create_directories(block / "block/sr1");
        // The sr1/device link points back at the SCSI folder, the place the sysfs reading of
        // class/block/sr1/device expects type, vendor and model.
        fsys::create_directory_symlink(block, block / "block/sr1/device");
        // driveBelow scans class/block; this link's canonical path lies under 1-1.2, so the drive
        // is found on port 2.
        sys.link(block / "block/sr1", sys.root() / "class/block/sr1");
        const auto printer = sys.device(unitHub, "1-1.3",
                                        {{"bDeviceClass", "00"},
                                         {"idVendor", "04b8"},
                                         {"idProduct", "0007"},
                                         {"version", " 2.00"},
                                         {"bConfigurationValue", "1"},
                                         {"serial", "P1"},
                                         {"manufacturer", "Carrow"},
                                         {"product", "Disc Printer"}});
        // hasChildIn finds this lp0 through class/usbmisc, under the printer's interface.
        fsys::create_directories(printer / "1-1.3:1.0/usbmisc/lp0");
        sys.link(printer / "1-1.3:1.0/usbmisc/lp0", sys.root() / "class/usbmisc/lp0");
        sys.device(unitHub, "1-1.4", hubAttributes("4"));
        // The empty bConfigurationValue makes this device unconfigured.
        sys.device(rootHub, "1-2",
                   {{"bDeviceClass", "00"},
                    {"idVendor", "0e8d"},
                    {"idProduct", "1887"},
                    {"version", " 3.20"},
                    {"bConfigurationValue", ""},
                    {"serial", "X"}});
    }

    FakeSysfs sys;
    fsys::path unitHub;
};

TEST_F(SystemTopologyTest, WalksHubsAndPorts) {
    auto topology = makeSystemTopology(sys.root());
    const auto hubs = topology->hubs();
    // Only entries with class 09 count as hubs.
    ASSERT_EQ(hubs.size(), 3u);  // 1-1, 1-1.4, usb1: bus entries in name order
    EXPECT_EQ(hubs[0].parentIdPrefix, "1-1");
    EXPECT_EQ(hubs[0].portCount, 4);
    EXPECT_EQ(hubs[0].path, fsys::canonical(unitHub).string());

    const auto robot = topology->portDevice(hubs[0], 1);
    ASSERT_TRUE(robot);
    EXPECT_EQ(robot->vendorId, 0x1723);
    EXPECT_EQ(robot->productId, 0x0923);
    EXPECT_EQ(robot->serial, "R1");
    EXPECT_EQ(robot->description, "Carrow Loader");
    EXPECT_EQ(robot->robotLink, "usb:1:7");

    const auto chained = topology->portDevice(hubs[0], 4);
    ASSERT_TRUE(chained);
    EXPECT_TRUE(chained->isHub);
    EXPECT_EQ(chained->hubPath, hubs[1].path);

    const auto unitOnRootHub = topology->portDevice(hubs[2], 1);
    ASSERT_TRUE(unitOnRootHub);
    // Port 1 of usb1 is entry 1-1, itself a hub, so its hubPath is hubs[0].path.
    EXPECT_EQ(unitOnRootHub->hubPath, hubs[0].path);
    const auto usb3 = topology->portDevice(hubs[2], 2);
    ASSERT_TRUE(usb3);
    // " 3.20" trims to "3.20", which parses to 0x0320.
    EXPECT_EQ(usb3->usbVersion, 0x0320);
    EXPECT_FALSE(usb3->configured);
    // 1-1.4 has no child entries, so its port 1 is empty.
    EXPECT_FALSE(topology->portDevice(hubs[1], 1)) << "nothing on the chained hub";
}

TEST_F(SystemTopologyTest, ClassifiesDriveAndPrinter) {
    auto topology = makeSystemTopology(sys.root());
    const auto hub = topology->hubs().at(0);

    const auto drive = topology->classify(hub, *topology->portDevice(hub, 2));
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->type, DeviceClass::Type::Drive);
    EXPECT_EQ(drive->deviceId, "/dev/sr1");
    // The trailing blank in the model file must not reach the drive name.
    EXPECT_EQ(drive->name, "HL-DT-ST DVDRAM GP65NB60");

    const auto printer = topology->classify(hub, *topology->portDevice(hub, 3));
    ASSERT_TRUE(printer);
    EXPECT_EQ(printer->type, DeviceClass::Type::Printer);
    EXPECT_EQ(printer->name, "Disc Printer");
    EXPECT_EQ(printer->model, "Carrow Disc Printer");

    // The robot has a serial but no sr or lp child, so it has no class.
    EXPECT_FALSE(topology->classify(hub, *topology->portDevice(hub, 1)));
}

}  // namespace
}  // namespace lodestack::usb
