// Commands checked against attached units: the forms that need a unit, drives named
// by device, positions that the unit must hold, and the rules of the models.
#include <gtest/gtest.h>

#include "platform/virtual/autoloader_models.h"
#include "traybot/commands/command_texts.h"
#include "traybot/commands/command_validator.h"
#include "traybot/tests/fake_window_bus.h"
#include "traybot/tests/unit_fixtures.h"

namespace lodestack::traybot {
namespace {

using testing::chained;
using testing::drive;
using testing::makeUnit;
using testing::printer;

constexpr const char* kSingle = "11111111111111";         // 0x0923, one drive
constexpr const char* kTwin = "22222222222222";           // 0x0907, two drives
constexpr const char* kTwinRejectCd2 = "33333333333333";  // 0x0903, two drives
constexpr const char* kMaster = "44444444444444";         // the printer unit with one slave
constexpr const char* kMasterOfTwo = "55555555555555";    // the printer unit with two slaves

// Builds five top-level units. The two slaves are reachable only through the chained entries of
// the printer units, and slave1 is chained under both of them. The slaves are kept here so tests
// can compare unit pointers.
struct Units {
    Units() {
        list.add(makeUnit({kSingle, 0x0923, 0, 1, 1, 1, 0, {drive(1, "sim:one")}}));
        list.add(makeUnit({kTwin, 0x0907, 0, 1, 1, 1, 0, {drive(1, "sim:a"), drive(2, "sim:b")}}));
        list.add(makeUnit(
            {kTwinRejectCd2, 0x0903, 0, 1, 1, 1, 0, {drive(1, "sim:c"), drive(2, "sim:d")}}));
        slave1 = makeUnit({"66666666666666", 0x0923, kKindSlave, 1, 1, 1, 0, {drive(1, "sim:s1")}});
        slave2 = makeUnit({"77777777777777", 0x0945, kKindSlave, 1, 1, 1, 0, {drive(1, "sim:s2")}});
        list.add(makeUnit({kMaster,
                           autoloader::kPrinterUnitProduct,
                           5,
                           0,
                           1,
                           0,
                           1,
                           {printer(1), chained(1, slave1)}}));
        list.add(makeUnit({kMasterOfTwo,
                           autoloader::kPrinterUnitProduct,
                           6,
                           0,
                           1,
                           0,
                           1,
                           {printer(1), chained(1, slave1), chained(2, slave2)}}));
    }
    AutoloaderList list;
    std::shared_ptr<TDTXList> slave1;
    std::shared_ptr<TDTXList> slave2;
};

struct MoveCase {
    const char* name;
    const char* unit;
    const char* action;  // everything after --action
    const char* answer;  // "" when accepted
};

// Drives can be named as CDn or by device name, and a drive letter such as E: is not a known
// device. Against a unit, a missing position gets 017, 021 or 025, while the syntax stage gives
// 016, 020 or 024. The same-drive check ignores case and comes before the existence check, so "e:"
// against "E:" gets 034. On the master of two, IN2 and CD2 belong to the second slave, so IN1 to
// CD2 crosses slaves and is refused, while IN2 to CD2 is accepted.
const MoveCase kCases[] = {
    {"LoadFromBinToDrive", kSingle, "load --from IN1 --to CD1", ""},
    {"LoadIntoNamedDrive", kSingle, "load --from IN1 --to sim:one", ""},
    {"TrayinNamedDrive", kSingle, "trayin sim:one", ""},
    {"TrayinUnknownDevice", kSingle, "trayin sim:none", "ERROR 033: RW drive(sim:none) not exist"},
    {"TrayinDriveLetter", kSingle, "trayin E:", "ERROR 033: RW drive(E:) not exist"},
    {"DestinationDriveMissing", kSingle,
     "load --from IN1 --to F:", "ERROR 033: RW drive(F:) not exist"},
    {"SameDriveLetterAnyCase", kSingle, "load --from e: --to E:", "ERROR 034: e: the same as E:"},
    {"TrayinSlotNotInUnit", kSingle, "trayout CD3", "ERROR 025: RW drive CD3 position"},
    {"SourceBinMissing", kSingle, "load --from IN2 --to CD1", "ERROR 017: --form IN2 position"},
    {"DestinationDriveSlotMissing", kSingle, "load --from in1 --to cd2",
     "ERROR 021: --to cd2 position"},
    {"UnloadFromBin", kSingle, "unload --from IN1 --to OK1", "ERROR 030: syntax"},
    {"PositionWordNamesNoPlace", kSingle, "load --from XY1 --to CD1", "ERROR 030: syntax"},
    {"RejectToOutputBin", kSingle, "reject --from CD1 --to OK1", "ERROR 030: syntax"},
    {"LoadBetweenSameDrive", kTwin, "load --from CD1 --to CD1", "ERROR 035: CD1 the same as CD1"},
    {"LoadDrive1ToDrive2", kTwin, "load --from CD1 --to CD2", ""},
    {"LoadDrive2ToDrive1", kTwin, "load --from CD2 --to CD1", "ERROR 036: Invaild rule"},
    {"LoadBetweenDrivesOtherModel", kTwinRejectCd2, "load --from CD1 --to CD2",
     "ERROR 036: Invaild rule"},
    {"RejectFromDrive2", kTwin, "reject --from CD2 --to NG1", "ERROR 036: Invaild rule"},
    {"RejectFromDrive2Allowed", kTwinRejectCd2, "reject --from CD2 --to NG1", ""},
    {"SlaveLoad", kMaster, "load --from IN1 --to CD1", ""},
    {"SlaveDriveByName", kMasterOfTwo, "trayin sim:s2", ""},
    {"LoadAcrossSlaves", kMasterOfTwo, "load --from IN1 --to CD2", "ERROR 036: Invaild rule"},
    {"LoadWithinSecondSlave", kMasterOfTwo, "load --from IN2 --to CD2", ""},
    {"PrintFromSlaveBin", kMasterOfTwo, "loadprint --from IN2 --to PT1", ""},
    {"PrinterSlotMissing", kMaster, "loadprint --from IN1 --to PT2",
     "ERROR 021: --to PT2 position"},
};

class DiscMoves : public ::testing::TestWithParam<MoveCase> {};

// Every case builds fresh units and sends its action from caller 0x42 to the unit it names.
TEST_P(DiscMoves, AnswerIsExact) {
    const MoveCase& test = GetParam();
    Units units;
    testing::FakeWindowBus windows;
    CommandInfo command(std::string("--caller 0x42 --autoloader ") + test.unit + " --action " +
                        test.action);

    const auto checked = validateCommand(command, windows, units.list);

    EXPECT_EQ(checked ? "" : checked.error().message, test.answer);
}

INSTANTIATE_TEST_SUITE_P(Table, DiscMoves, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Gives back the command even when it was refused, after the failure message has been recorded, so
// the caller still has an object to look at.
std::unique_ptr<CommandInfo> accepted(const Units& units, const std::string& unit,
                                      const std::string& rest) {
    testing::FakeWindowBus windows;
    auto command = std::make_unique<CommandInfo>("--caller 0x42 --autoloader " + unit + " " + rest);
    const auto checked = validateCommand(*command, windows, units.list);
    EXPECT_TRUE(checked) << checked.error().message;
    return command;
}

// sim:s2 is the drive of slave2. It counts as CD2 because slave1's drive comes first. The same
// unit is both source and destination, with no --to position, and the offset counts the one slave
// drive before it.
TEST(DiscMoves, NamedDriveBecomesNumberedSourceAndDestination) {
    Units units;
    const auto owned = accepted(units, kMasterOfTwo, "--action trayin sim:s2");
    const CommandInfo& command = *owned;
    EXPECT_EQ(command.fromPos, Position::Cd);
    EXPECT_EQ(command.fromNumber, 2);
    EXPECT_EQ(command.toPos, Position::None);
    EXPECT_EQ(command.fromUnit, units.slave2);
    EXPECT_EQ(command.toUnit, units.slave2);
    EXPECT_EQ(command.unitOffset, 1);
}

// The disc comes from slave2's bin, but the printer belongs to the master itself, so the source
// unit and the destination unit differ.
TEST(DiscMoves, PrintFromSecondSlaveStartsAtItsFirstDrive) {
    Units units;
    const auto owned = accepted(units, kMasterOfTwo, "--action loadprint --from IN2 --to PT1");
    const CommandInfo& command = *owned;
    EXPECT_EQ(command.fromUnit, units.slave2);
    EXPECT_EQ(command.toUnit, units.list.findByRobotId(kMasterOfTwo));
    // The slave's drive is CD2: the drives of the slaves before it come first.
    EXPECT_EQ(command.unitOffset, 1);
}

// The command holds its own shared pointers, so clearing the list leaves its units alive.
TEST(DiscMoves, UnitsStayAliveWhileTheCommandHoldsThem) {
    Units units;
    const auto command = accepted(units, kSingle, "--action load --from IN1 --to CD1");
    units.list.clear();
    ASSERT_NE(command->fromUnit, nullptr);
    EXPECT_EQ(command->fromUnit->snapshot().robotId, kSingle);
}

struct RawCase {
    const char* word;
    char letter;
    std::uint8_t argument;
};

// The letter is stored as typed. The two digits are read as hex, so "99" becomes 0x99 and "4"
// becomes 0x04, and "?" leaves the argument at 0. Letter and argument fill bytes 2 and 3 of the
// eight-byte block.
TEST(RawCommands, LetterAsTypedAndDigitsReadAsHex) {
    Units units;
    for (const RawCase& raw :
         {RawCase{"at+r99", 'r', 0x99}, RawCase{"AT+?", '?', 0x00}, RawCase{"AT+R4", 'R', 0x04}}) {
        SCOPED_TRACE(raw.word);
        const auto owned = accepted(units, kSingle, std::string("--command ") + raw.word);
        const CommandInfo& command = *owned;
        EXPECT_EQ(command.action, Action::RawCommand);
        const std::array<std::uint8_t, 8> block{
            0, 0, static_cast<std::uint8_t>(raw.letter), raw.argument, 0, 0, 0, 0};
        EXPECT_EQ(command.rawCommand, block);
    }
}

// The action word matches in any case ("INITIAL"), and a unit action records the unit found by its
// id.
TEST(UnitForms, StatusAndUnitActionsNeedOnlyTheUnit) {
    Units units;
    EXPECT_EQ(accepted(units, kTwin, "--status")->action, Action::Status);
    EXPECT_EQ(accepted(units, kTwin, "--action INITIAL")->action, Action::Initial);
    EXPECT_EQ(accepted(units, kTwin, "--action use")->autoloader, units.list.findByRobotId(kTwin));
}

}  // namespace
}  // namespace lodestack::traybot
