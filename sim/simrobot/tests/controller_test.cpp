// The simulated controller: replies, disc moves between bins, arm and virtual
// drives, sensors, and the injected faults.
#include <gtest/gtest.h>

#include "platform/virtual/autoloader_models.h"
#include "platform/virtual/virtual_drive.h"
#include "sim/simrobot/controller.h"
#include "sim/simrobot/drive_bay.h"

namespace lodestack::simrobot {
namespace {

using simdev::VirtualDrive;

// Builds a command block with the command letter in byte 2 and up to three arguments in bytes 3 to
// 5; the other bytes stay 0.
Block block(char letter, std::uint8_t arg3 = 0, std::uint8_t arg4 = 0, std::uint8_t arg5 = 0) {
    return {0, 0, static_cast<std::uint8_t>(letter), arg3, arg4, arg5, 0, 0};
}

class ControllerTest : public ::testing::Test {
protected:
    // The test's own name is used as the unit name, so each test gets separate virtual drives. The
    // input bin starts with three identical discs and drive 1's tray is open, which the load tests
    // rely on.
    void SetUp() override {
        unit = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        state.productId = 0x0923;
        state.drives = 1;
        state.input = std::vector<SimDisc>(3, SimDisc{2, true, 4700000000ull, 0, false, ""});
        ASSERT_TRUE(createDrives(unit, 1));
        ASSERT_TRUE(drive().openTray());
    }
    VirtualDrive drive() { return *VirtualDrive::open(driveName(unit, 1)); }
    // A new Controller over the fixture's state is built for every block, as the link server does,
    // with the clock fixed at 1000 ms.
    std::vector<std::string> send(const Block& b) {
        const DriveBay bay(unit, state.drives);
        return Controller(state, bay, 1000).answer(b);
    }
    // The final chunk carries the completion marker, such as AT+OK or an AT+ error.
    std::string last(const Block& b) { return send(b).back(); }
    // Reads one character of the sensor reply by index; the assertion messages name what each
    // index shows.
    char sensor(std::size_t index) {
        const DriveBay bay(unit, state.drives);
        return Controller(state, bay, 1000).sensorReply().at(index);
    }

    std::string unit;
    UnitState state;
};

TEST_F(ControllerTest, ReadsAndWritesTheRobotId) {
    // An unset id reads as FFFFFFFF. Writing an id takes a W block and then two data blocks: 8
    // characters, then 6 characters padded with zeros, giving a 14-character id. When reading
    // back, argument 4 is the offset: 0 returns the first 8 characters and 8 returns the remaining
    // 6.
    EXPECT_EQ(send(block('I', 1, 0, 7)), (std::vector<std::string>{"OK", "FFFFFFFF", "AT+OK"}));
    EXPECT_EQ(send(block('W', 0, 0, 0x0F)), std::vector<std::string>{"OK"});
    EXPECT_EQ(last({'2', '0', '2', '4', '0', '1', '3', '1'}), "AT+OK");
    EXPECT_EQ(last({'2', '3', '5', '9', '5', '9', 0, 0}), "AT+OK");
    EXPECT_EQ(state.robotId, "20240131235959");
    EXPECT_EQ(send(block('I', 1, 0, 7)), (std::vector<std::string>{"OK", "20240131", "AT+OK"}));
    EXPECT_EQ(send(block('I', 1, 8, 0x0F)), (std::vector<std::string>{"OK", "235959", "AT+OK"}));

    // With id writes set to fail, the same write sequence leaves the stored id unchanged.
    state.faults.idWriteFails = true;
    send(block('W', 0, 0, 0x0F));
    send({'1', '1', '1', '1', '1', '1', '1', '1'});
    send({'1', '1', '1', '1', '1', '1', 0, 0});
    EXPECT_EQ(state.robotId, "20240131235959");
}

TEST_F(ControllerTest, LoadsADriveAndUnloadsItIntoTheOutputBin) {
    EXPECT_EQ(sensor(5), '1') << "input bin holds discs";
    EXPECT_EQ(sensor(9), '1') << "tray out";
    // R 0x01 moves the top disc from the input bin into the open drive, leaving 2 of the 3.
    EXPECT_EQ(last(block('R', 0x01)), "AT+OK");
    EXPECT_EQ(state.input.size(), 2u);
    EXPECT_TRUE(drive().load()->discPresent);
    EXPECT_EQ(sensor(7), '1') << "disc in the tray";

    ASSERT_TRUE(drive().closeTray());
    EXPECT_EQ(sensor(9), '0') << "tray in";
    // G only picks from an open tray, but it still answers AT+OK when there is nothing to take.
    EXPECT_EQ(last(block('G', 0x01)), "AT+OK");
    EXPECT_FALSE(state.arm) << "nothing is picked from a closed tray";

    ASSERT_TRUE(drive().openTray());
    EXPECT_EQ(last(block('G', 0x01)), "AT+OK");
    EXPECT_TRUE(state.arm);
    EXPECT_EQ(sensor(8), '1') << "picked";
    EXPECT_EQ(sensor(7), '0') << "tray empty";
    // R 0x02 puts the held disc into the output bin and empties the arm.
    EXPECT_EQ(last(block('R', 0x02)), "AT+OK");
    EXPECT_EQ(state.output.size(), 1u);
    EXPECT_FALSE(state.arm);
}

TEST_F(ControllerTest, AnswersFaultsWithTheirMarkers) {
    state.faults.pickFails = true;
    ASSERT_EQ(last(block('R', 0x01)), "AT+OK");
    // A failing pick answers AT+S12 and leaves the disc in the drive.
    EXPECT_EQ(last(block('G', 0x01)), "AT+S12");
    EXPECT_TRUE(drive().load()->discPresent);

    EXPECT_EQ(last(block('R', 0x04)), "AT+S01") << "nothing held, nothing arrives";

    state.faults.trayStuck = 1;
    ASSERT_TRUE(drive().closeTray());
    EXPECT_EQ(sensor(9), '1') << "a stuck tray keeps reading out";

    state.faults.emptyInput = true;
    EXPECT_EQ(last(block('R', 0x01)), "AT+S00");
    EXPECT_EQ(sensor(5), '0');

    state.faults.motorError = true;
    // A motor error overrides every command, even an unknown argument or a status query.
    EXPECT_EQ(last(block('R', 0x99)), "AT+E01");
    EXPECT_EQ(last(block('?')), "AT+E01");

    state.faults.silent = true;
    // A silent unit sends no chunk at all, so the link server sends no frames.
    EXPECT_TRUE(send(block('?')).empty());
}

TEST_F(ControllerTest, FullOutputBinKeepsTheDiscOnTheArm) {
    // One disc in a bin of capacity 1 makes the bin full. The put-down then fails with E02, the
    // disc stays on the arm, and status shows E0002 until the bin is emptied.
    state.outputCapacity = 1;
    state.output.push_back(SimDisc{});
    state.arm = SimDisc{};
    EXPECT_EQ(last(block('R', 0x02)), "AT+E02");
    EXPECT_TRUE(state.arm);
    EXPECT_EQ(send(block('?')).front(), "STATUS{E0002}");
    EXPECT_EQ(sensor(15), '0');

    state.output.clear();
    EXPECT_EQ(sensor(15), '1');
    EXPECT_EQ(last(block('R', 0x02)), "AT+OK");
}

TEST_F(ControllerTest, FlipperRoutesPutDownsToTheRejectBin) {
    // With this product id, F 0x00 routes the next put-down to the reject bin and F 0x02 routes it
    // back to the output bin.
    state.productId = 0x0903;
    state.arm = SimDisc{};
    EXPECT_EQ(last(block('F', 0x00)), "AT+OK");
    EXPECT_EQ(last(block('R', 0x02)), "AT+OK");
    EXPECT_EQ(state.reject.size(), 1u);

    state.arm = SimDisc{};
    send(block('F', 0x02));
    send(block('R', 0x02));
    EXPECT_EQ(state.output.size(), 1u);
}

TEST_F(ControllerTest, PrinterUnitPrintsAndReportsTwin) {
    state.productId = autoloader::kPrinterUnitProduct;
    state.drives = 0;
    state.printer = true;
    state.twin = true;
    // With twin set, this printer unit's status reply ends in PT30S.
    EXPECT_EQ(send(block('?')).front(), "STATUS{E0000}PT30S");
    EXPECT_EQ(last(block('R', 0x90)), "AT+OK");
    ASSERT_TRUE(state.printerDisc);
    // T 0x02 starts printing. Sensor 12 reads 1 while printingUntilMs lies after the fixed clock
    // of 1000, and 0 once it is reset to 0.
    send(block('T', 0x02));
    EXPECT_EQ(sensor(12), '1');
    state.printingUntilMs = 0;
    EXPECT_EQ(sensor(12), '0');
    // T 0x01 moves the printed disc into the output bin.
    EXPECT_EQ(last(block('T', 0x01)), "AT+OK");
    EXPECT_EQ(state.output.size(), 1u);
}

TEST(UnitStateFile, KeepsEverythingAcrossSaveAndLoad) {
    UnitState state;
    state.productId = 0x0945;
    state.drives = 1;
    state.chained = {"a", "b"};
    state.robotId = "20240131235959";
    state.input = {SimDisc{16, true, 25025314816ull, 0, false, ""}};
    state.output = {SimDisc{2, false, 4700000000ull, 1234, true, "disc-1.img"}};
    state.arm = SimDisc{};
    state.faults.trayStuck = 2;
    state.faults.silent = true;

    // Formatting the parsed copy again must give the same text, which compares every saved field
    // at once. Image and chain names are also checked directly.
    auto back = parseUnitState(formatUnitState(state));
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(formatUnitState(*back), formatUnitState(state));
    EXPECT_EQ(back->output.at(0).image, "disc-1.img");
    EXPECT_EQ(back->chained, state.chained);

    // A disc line that does not parse makes the whole file fail to load.
    EXPECT_FALSE(parseUnitState("[Input]\nCount=1\nDisc1=x,y\n"));
}

}  // namespace
}  // namespace lodestack::simrobot
