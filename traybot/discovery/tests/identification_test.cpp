// Identification of units found by the first scan: the robot ID read or newly
// written, the registry entries and the status file text.
#include <gtest/gtest.h>

#include "platform/virtual/autoloader_models.h"
#include "traybot/discovery/tests/discovery_fixture.h"

namespace lodestack::traybot::testing {
namespace {

using IdentificationTest = DiscoveryTest;

TEST_F(IdentificationTest, FirstScanAtStartIdentifiesAUnitByItsStoredId) {
    // Product 0x0923 with an ID already stored: one cycle must identify the unit, clear checking,
    // and write the status file, the registry and a grid row.
    sims.add("a", unitOf(0x0923, "20240131235959"));
    cycle();

    const auto unit = onlyUnit();
    ASSERT_TRUE(unit);
    EXPECT_TRUE(unit->identified);
    EXPECT_EQ(unit->robotId, "20240131235959");
    EXPECT_FALSE(unit->checking);
    // The status file gives VID and PID as four hex digits and writes empty values as one space,
    // while the registry below holds them in decimal (0x0923 is 2339) and leaves Application
    // empty.
    EXPECT_EQ(statusFile("20240131235959"),
              "[20240131235959]\n"
              "Model=Simulated Autoloader 0923\n"
              "Online=online\n"
              "Status=INITIAL\n"
              "Application= \n"
              "VID=1723\n"
              "PID=0923\n"
              "IN_Bin=1\n"
              "OK_Bin=1\n"
              "NG_Bin=1\n"
              "Writer= \n"
              "Printer= \n");
    const std::vector<std::pair<std::string, std::string>> registry{
        {"Model", "Simulated Autoloader 0923"},
        {"Online", "online"},
        {"Application", ""},
        {"VID", "5923"},
        {"PID", "2339"},
        {"IN_Bin", "1"},
        {"OK_Bin", "1"},
        {"NG_Bin", "1"},
    };
    for (const auto& [key, value] : registry) {
        EXPECT_EQ(registryValue("20240131235959", key), value) << key;
    }
    EXPECT_EQ(rowIds(), std::vector<std::string>{"20240131235959"});
    // The unit list must return this very unit for the ID it was given.
    EXPECT_EQ(units.findByRobotId("20240131235959"), unit);
}

TEST_F(IdentificationTest, RobotWithoutIdGetsOneFromTheDateAndTime) {
    sims.add("a", unitOf(0x0923));
    cycle();

    const auto unit = onlyUnit();
    ASSERT_TRUE(unit);
    EXPECT_TRUE(unit->identified);
    // kFakeClockId is the ID built from the fake clock's time, and it must be both kept on the
    // unit and written into the robot.
    EXPECT_EQ(unit->robotId, kFakeClockId);
    EXPECT_EQ(sims.state("a").robotId, kFakeClockId) << "written into the robot";
    // Exchanges are logged once the unit has its ID.
    EXPECT_NE(std::find(logLines.begin(), logLines.end(),
                        "[" + std::string(kFakeClockId) + "] AT+? = STATUS{E0000};AT+OK"),
              logLines.end());
}

// Two robots without an ID are identified within the same fake second, and the expected pair shows
// the second ID one second after the first, so the identifier never hands out one ID twice.
TEST_F(IdentificationTest, TwoRobotsWithoutIdInTheSameSecondGetDifferentIds) {
    sims.add("a", unitOf(0x0923));
    sims.add("b", unitOf(0x0923));
    cycle();

    std::vector<std::string> ids{sims.state("a").robotId, sims.state("b").robotId};
    // Sorted because which robot is identified first is not fixed.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"20240305140709", "20240305140710"}));
    EXPECT_TRUE(units.findByRobotId("20240305140710"));
}

TEST_F(IdentificationTest, IdThatDoesNotReadBackLeavesTheUnitUnpublishedUntilItDoes) {
    auto& robot = sims.add("a", unitOf(0x0923));
    // With the ID write failing to read back, identification fails.
    robot.faults.idWriteFails = true;
    cycle();

    const auto unit = onlyUnit();
    ASSERT_TRUE(unit);
    EXPECT_FALSE(unit->identified);
    EXPECT_EQ(unit->robotId, "");
    // The failed unit gets no grid row, no registry section other than possibly TRAYBOT, and no
    // status file.
    EXPECT_TRUE(rowIds().empty());
    EXPECT_TRUE(ini::sectionNames(registryFile()).empty() ||
                ini::sectionNames(registryFile()) == std::vector<std::string>{"TRAYBOT"});
    EXPECT_FALSE(std::filesystem::exists(reportFolder()) &&
                 !std::filesystem::is_empty(reportFolder()));
    {
        std::lock_guard guard(unit->lock);
        // Its drive stays unprobed, because drives are probed only on an identified unit.
        EXPECT_EQ(unit->items.at(0).position, kPositionNotProbed) << "not probed while unknown";
    }

    robot.faults.idWriteFails = false;
    sims.add("b", unitOf(0x0924, "20230101000000"));  // a device event: the next scan
    cycle();
    // The retry at the unit's next check succeeds, and both units then have rows.
    EXPECT_TRUE(unit->identified);
    EXPECT_EQ(unit->robotId, kFakeClockId);
    EXPECT_EQ(rowIds().size(), 2u);
}

// One case: the product and twin flag given to the simulated robot, then the kind expected on the
// unit and the Model and bin values expected in its status file.
struct ModelCase {
    const char* name;
    std::uint16_t productId;
    bool twin;
    std::uint8_t kind;
    const char* model;  // status file value
    const char* inBins;
    const char* okBins;
    const char* ngBins;
};

class ModelAndBinsTest : public DiscoveryTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(ModelAndBinsTest, FollowTheProductAndTheStatusReply) {
    const ModelCase& c = GetParam();
    auto state = unitOf(c.productId, "20240131235959");
    state.twin = c.twin;
    // Without drives, only identification and the status reply shape the result.
    state.drives = 0;
    sims.add("a", state);
    cycle();

    const auto unit = onlyUnit();
    ASSERT_TRUE(unit && unit->identified);
    EXPECT_EQ(unit->kind, c.kind);
    const std::string file = statusFile("20240131235959");
    for (const auto& [key, value] :
         {std::pair{"Model", c.model}, std::pair{"IN_Bin", c.inBins}, std::pair{"OK_Bin", c.okBins},
          std::pair{"NG_Bin", c.ngBins}}) {
        // Each key must appear as "key=value" followed by a line end, so " " checks for a blank
        // value.
        EXPECT_NE(file.find(std::string(key) + "=" + value + "\n"), std::string::npos)
            << key << " in\n"
            << file;
    }
}

// A twin printer unit is kind 3 with no NG bin, and a printer unit without a twin is kind 4 with a
// blank Model and blank IN and NG bins. Product 0x0926 has no NG bin, and a product missing from
// the model table still gets a Model name but zero bins.
INSTANTIATE_TEST_SUITE_P(
    Products, ModelAndBinsTest,
    ::testing::Values(
        ModelCase{"TwinPrinter", autoloader::kPrinterUnitProduct, true, 3, "Carrow Twin R1A", "1",
                  "1", "0"},
        ModelCase{"PrinterMaster", autoloader::kPrinterUnitProduct, false, 4, " ", " ", "1", " "},
        ModelCase{"TwoDrives", 0x0903, false, 0, "Simulated Autoloader 0903", "1", "1", "1"},
        ModelCase{"NoRejectBin", 0x0926, false, 0, "Simulated Autoloader 0926", "1", "1", "0"},
        ModelCase{"NotInTable", 0x0999, false, 0, "Simulated Autoloader 0999", "0", "0", "0"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two units in one cycle, each with one fault in its status reply; a full bin sets full and a
// motor error sets motorError, and the full unit must not get motorError.
TEST_F(IdentificationTest, StatusReplyMarksFullBinAndMotorError) {
    auto full = unitOf(0x0923, "20240131235959");
    full.faults.fullBin = true;
    auto broken = unitOf(0x0923, "20240131235958");
    broken.faults.motorError = true;
    sims.add("full", full);
    sims.add("broken", broken);
    cycle();

    const auto fullUnit = units.findByRobotId("20240131235959");
    const auto brokenUnit = units.findByRobotId("20240131235958");
    ASSERT_TRUE(fullUnit && brokenUnit);
    EXPECT_TRUE(fullUnit->full);
    EXPECT_FALSE(fullUnit->motorError);
    EXPECT_TRUE(brokenUnit->motorError);
}

TEST_F(IdentificationTest, DescriptionKeepsTheTextAfterItsLastSemicolon) {
    auto state = unitOf(0x0923, "20240131235959");
    // With two semicolons in the description, only the text after the last one becomes deviceDesc
    // and the registry Model.
    state.description = "@usb.inf,%robot%;Halvane;Carrow Disc Robot";
    sims.add("a", state);
    cycle();

    const auto unit = onlyUnit();
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->deviceDesc, "Carrow Disc Robot");
    EXPECT_EQ(registryValue("20240131235959", "Model"), "Carrow Disc Robot");
}

}  // namespace
}  // namespace lodestack::traybot::testing
