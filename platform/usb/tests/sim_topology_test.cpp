// The simulated topology: hub files as simrobot writes them, read port by port,
// classified, and watched for changes.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/fs/folders.h"
#include "platform/usb/usb_topology.h"

namespace lodestack::usb {
namespace {

namespace fsys = std::filesystem;

// Five ports, one per case: a robot on port 1, a drive on port 2 and a printer on port 3. The
// printer has no UsbVersion, so the default applies. Port 4 is a chained hub with no Configured or
// Serial key, and port 5 is a drive with no Serial.
constexpr const char* kUnitHub = R"([Hub]
Path=simusb:unit1
ParentIdPrefix=sim&unit1
Ports=5

[Port1]
Vendor=0x1723
Product=0x0923
UsbVersion=0x0200
Configured=1
Serial=SIMROBOT1
Description=usb.inf;Carrow Loader 23
Kind=robot
Link=/tmp/unit1.sock

[Port2]
Vendor=0x0E8D
Product=0x1887
UsbVersion=0x0200
Configured=1
Serial=SIMDRIVE1
Description=USB Mass Storage Device
Kind=drive
Device=sim:unit1-d1
FriendlyName=Lodestack Virtual Recorder USB Device

[Port3]
Vendor=0x04B8
Product=0x0007
Configured=1
Serial=SIMPRN1
Kind=printer
Name=Disc Printer 1
Model=Carrow Disc Printer

[Port4]
Vendor=0x05E3
Product=0x0608
Kind=hub
HubPath=simusb:unit2

[Port5]
Vendor=0x0E8D
Product=0x1887
Kind=drive
Device=sim:nameless
FriendlyName=No Serial Drive
)";

void writeFile(const fsys::path& file, const std::string& text) {
    fsys::create_directories(file.parent_path());
    // Writing in binary keeps the text byte for byte, and each call replaces the file's contents.
    std::ofstream(file, std::ios::binary) << text;
}

class SimTopology : public ::testing::Test {
protected:
    // Each test starts from an empty folder; the topology was made before this runs, but it only
    // reads the folder when called.
    void SetUp() override { fsys::remove_all(folder); }

    fsys::path folder = simUsbFolder();
    std::unique_ptr<UsbTopology> topology = makeSimulatedTopology(folder);
};

TEST_F(SimTopology, ReadsHubsAndTheirPorts) {
    writeFile(folder / "unit1.ini", kUnitHub);
    // hubs() skips this file for its missing Ports count, and notes.txt for its extension.
    writeFile(folder / "broken.ini", "[Hub]\nPath=simusb:broken\n");  // no port count
    writeFile(folder / "notes.txt", "not a hub");

    const auto hubs = topology->hubs();
    ASSERT_EQ(hubs.size(), 1u);
    EXPECT_EQ(hubs[0].path, "simusb:unit1");
    EXPECT_EQ(hubs[0].parentIdPrefix, "sim&unit1");
    EXPECT_EQ(hubs[0].portCount, 5);

    const auto robot = topology->portDevice(hubs[0], 1);
    ASSERT_TRUE(robot);
    EXPECT_EQ(robot->vendorId, 0x1723);
    EXPECT_EQ(robot->productId, 0x0923);
    EXPECT_EQ(robot->usbVersion, 0x0200);
    EXPECT_TRUE(robot->configured);
    EXPECT_EQ(robot->description, "usb.inf;Carrow Loader 23");
    EXPECT_EQ(robot->robotLink, "/tmp/unit1.sock");
    EXPECT_FALSE(robot->isHub);

    const auto chained = topology->portDevice(hubs[0], 4);
    ASSERT_TRUE(chained);
    EXPECT_TRUE(chained->isHub);
    EXPECT_EQ(chained->hubPath, "simusb:unit2");

    // Ports 0 and 6 fall outside the hub's range of 1 to 5.
    EXPECT_FALSE(topology->portDevice(hubs[0], 0));
    EXPECT_FALSE(topology->portDevice(hubs[0], 6));
}

TEST_F(SimTopology, ClassifiesDrivesAndPrintersWithSerialNumbers) {
    writeFile(folder / "unit1.ini", kUnitHub);
    const auto hub = topology->hubs().at(0);

    const auto drive = topology->classify(hub, *topology->portDevice(hub, 2));
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->type, DeviceClass::Type::Drive);
    EXPECT_EQ(drive->deviceId, "sim:unit1-d1");
    EXPECT_EQ(drive->name, "Lodestack Virtual Recorder USB Device");

    const auto printer = topology->classify(hub, *topology->portDevice(hub, 3));
    ASSERT_TRUE(printer);
    EXPECT_EQ(printer->type, DeviceClass::Type::Printer);
    EXPECT_EQ(printer->name, "Disc Printer 1");
    EXPECT_EQ(printer->model, "Carrow Disc Printer");

    // None of these is classified: robot and hub kinds have no class, and the port 5 drive has no
    // serial.
    for (std::uint8_t port : {1, 4, 5}) {  // robot, hub, drive without serial
        EXPECT_FALSE(topology->classify(hub, *topology->portDevice(hub, port))) << int(port);
    }
}

TEST_F(SimTopology, ReportsArrivalsAndRemovals) {
    // The first call only sets the baseline, so it reports nothing even for an empty folder.
    EXPECT_TRUE(topology->takeEvents().empty());
    writeFile(folder / "unit1.ini", kUnitHub);
    // A file that appears after the baseline is one arrival, and the next call sees no change.
    EXPECT_EQ(topology->takeEvents(), std::vector{DeviceEvent::Arrival});
    EXPECT_TRUE(topology->takeEvents().empty());

    // A changed file reports an Arrival, with no Removal for its old contents.
    writeFile(folder / "unit1.ini", std::string(kUnitHub) + "\n[Port6]\n");
    EXPECT_EQ(topology->takeEvents(), std::vector{DeviceEvent::Arrival});

    fsys::remove(folder / "unit1.ini");
    EXPECT_EQ(topology->takeEvents(), std::vector{DeviceEvent::Removal});
}

TEST(CombinedTopology, AnswersEachHubFromItsOwnTopology) {
    const fsys::path first = fs::dataFolder() / "first";
    const fsys::path second = fs::dataFolder() / "second";
    writeFile(first / "a.ini", kUnitHub);
    writeFile(second / "b.ini",
              "[Hub]\nPath=simusb:other\nPorts=1\n[Port1]\nVendor=0x1717\nProduct=0x0903\n"
              "Kind=robot\nLink=/tmp/b.sock\n");
    std::vector<std::unique_ptr<UsbTopology>> parts;
    parts.push_back(makeSimulatedTopology(first));
    parts.push_back(makeSimulatedTopology(second));
    auto combined = combineTopologies(std::move(parts));

    // Hubs come in part order, so hubs[0] is from the first folder and hubs[1] from the second;
    // each portDevice call goes to the topology that listed the hub.
    const auto hubs = combined->hubs();
    ASSERT_EQ(hubs.size(), 2u);
    EXPECT_EQ(combined->portDevice(hubs[0], 1)->robotLink, "/tmp/unit1.sock");
    EXPECT_EQ(combined->portDevice(hubs[1], 1)->robotLink, "/tmp/b.sock");
    EXPECT_EQ(combined->portDevice(hubs[1], 1)->vendorId, 0x1717);
}

}  // namespace
}  // namespace lodestack::usb
