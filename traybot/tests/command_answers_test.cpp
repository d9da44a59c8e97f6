// Every answer a command can get without an attached autoloader, word for word,
// and the echo that goes with it.
#include <gtest/gtest.h>

#include "traybot/commands/command_validator.h"
#include "traybot/commands/receipt.h"
#include "traybot/reports/report_sender.h"
#include "traybot/tests/fake_window_bus.h"

namespace lodestack::traybot {
namespace {

// One row of the table. The name becomes the test's name, the command is parsed from scratch, the
// answer is the exact error message, and the echo is what commandText holds once validation has
// run.
struct AnswerCase {
    const char* name;
    const char* command;
    const char* answer;  // "" when the command is accepted
    const char* echo;    // the command text afterwards
};

constexpr const char* kAccepted = "";

// The rows show the echo rule: for ERROR 012 to 029 the command text is cut just after the word at
// fault, so "--caller 0x42 --status --status --autoloader 1" echoes only up to the second
// --status. For ERROR 030 to 032, and for accepted commands, the text stays whole. Option names
// match in any case, so "--CALLER" then "--Caller" is a repeat of "--caller". Positions are
// checked while parsing, before the missing caller is noticed: "--from IN0" alone gets 016, not
// 030.
const AnswerCase kCases[] = {
    {"EmptyText", "", "ERROR 030: syntax", ""},
    {"OnlySpaces", "   ", "ERROR 030: syntax", "   "},
    {"Close", "--caller 0x00000042 --close", kAccepted, "--caller 0x00000042 --close"},
    {"CloseWithAutoloader", "--caller 0x00000042 --close --autoloader 20240101000000",
     "ERROR 030: syntax", "--caller 0x00000042 --close --autoloader 20240101000000"},
    {"CloseWithoutCaller", "--close", "ERROR 030: syntax", "--close"},
    {"CallerWithoutValue", "--close --caller", "ERROR 030: syntax", "--close --caller"},
    {"EmptyQuotedCaller", "--caller \"\" --close", "ERROR 030: syntax", "--caller \"\" --close"},
    {"TrayinWithoutDrive", "--caller 0x42 --autoloader 1 --action trayin", "ERROR 030: syntax",
     "--caller 0x42 --autoloader 1 --action trayin"},
    {"UnitActionWithSource", "--caller 0x42 --autoloader 1 --action use --from IN1",
     "ERROR 030: syntax", "--caller 0x42 --autoloader 1 --action use --from IN1"},
    {"MoveWithoutDestination", "--caller 0x42 --autoloader 1 --action load --from IN1",
     "ERROR 030: syntax", "--caller 0x42 --autoloader 1 --action load --from IN1"},
    {"StatusWithCommand", "--caller 0x42 --autoloader 1 --status --command AT+?",
     "ERROR 030: syntax", "--caller 0x42 --autoloader 1 --status --command AT+?"},
    {"RepeatedStatus", "--caller 0x42 --status --status --autoloader 1",
     "ERROR 012: Command repeated: --status", "--caller 0x42 --status --status"},
    {"RepeatedNamesTableSpelling", "--CALLER 0x42 --Caller 0x43",
     "ERROR 012: Command repeated: --caller", "--CALLER 0x42 --Caller"},
    {"DriveArgumentFillsFrom", "--caller 0x42 --action trayin CD1 --from CD2",
     "ERROR 012: Command repeated: --from", "--caller 0x42 --action trayin CD1 --from"},
    {"UnknownOption", "--caller 0x42 --colour red --close", "ERROR 013: Unknown command: --colour",
     "--caller 0x42 --colour"},
    {"ProgramWordIsNoOption", "TRAYBOT --caller 0x42 --close",
     "ERROR 013: Unknown command: TRAYBOT", "TRAYBOT"},
    {"QuotedUnknownOption", "--caller 0x42 \"--bad x\" --close",
     "ERROR 013: Unknown command: \"--bad x\"", "--caller 0x42 \"--bad x\""},
    {"UnknownAction", "--caller 0x42 --autoloader 1 --action fly --from IN1",
     "ERROR 014: --unknown action argument: fly", "--caller 0x42 --autoloader 1 --action fly"},
    {"FromTooShort", "--from IN --caller 0x42", "ERROR 015: --from argument IN syntax",
     "--from IN"},
    {"FromZero", "--from IN0", "ERROR 016: --form IN0 position", "--from IN0"},
    {"FromAbove255", "--from IN256", "ERROR 016: --form IN256 position", "--from IN256"},
    {"FromNegative", "--from IN-1", "ERROR 016: --form IN-1 position", "--from IN-1"},
    {"FromNotNumber", "--from INx", "ERROR 018: --form INx position should form 0 to 9",
     "--from INx"},
    {"ToTooShort", "--to O", "ERROR 019: --to argument O syntax", "--to O"},
    {"ToZero", "--to OK0 --caller 0x42", "ERROR 020: --to OK0 position", "--to OK0"},
    {"ToNotNumber", "--to OK1a", "ERROR 022: --to OK1a position should form 0 to 9", "--to OK1a"},
    {"DriveTooShort", "--action trayin C", "ERROR 023: RW drive argument C syntax",
     "--action trayin C"},
    {"DriveZero", "--action trayout CD0", "ERROR 024: RW drive CD0 position",
     "--action trayout CD0"},
    {"DriveNotNumber", "--action TRAYIN CDz --caller 0x42",
     "ERROR 026: RW drive CDz position should form 0 to 9", "--action TRAYIN CDz"},
    {"RawTooShort", "--command AT+",
     "ERROR 027: --command argument AT+ length too short or too long", "--command AT+"},
    {"RawTooLong", "--command AT+R123",
     "ERROR 027: --command argument AT+R123 length too short or too long", "--command AT+R123"},
    {"RawWrongPrefix", "--command XY+R99", "ERROR 028: XY+ should be AT+", "--command XY+R99"},
    {"RawHexDigit", "--command AT+R9A --caller 0x42", "ERROR 029: AT+R9A should from 0 to 9",
     "--command AT+R9A"},
    {"CallerTitleMissing", "--caller Nobody --close", "ERROR 031: Application(Nobody) not exist",
     "--caller Nobody --close"},
    {"CallerZero", "--close --caller 0", "ERROR 031: Application(0) not exist",
     "--close --caller 0"},
    {"CallerAnyNumber", "--caller 12345 --close", kAccepted, "--caller 12345 --close"},
    {"CallerTitle", "--caller Corvath --close", kAccepted, "--caller Corvath --close"},
    {"CallerQuotedTitle", "--close --caller \"Archive job\"", kAccepted,
     "--close --caller \"Archive job\""},
    {"NoSuchAutoloader", "--caller 0x42 --autoloader 20240101000000 --status",
     "ERROR 032: Autoloader(20240101000000) not exist",
     "--caller 0x42 --autoloader 20240101000000 --status"},
    {"RawCommandNeedsAutoloader", "--autoloader 7 --command at+r99 --caller 0x42",
     "ERROR 032: Autoloader(7) not exist", "--autoloader 7 --command at+r99 --caller 0x42"},
    {"MainProgramLoad",
     "--caller 0x00000042 --autoloader 20240101000000 --action load --from IN1 --to CD1",
     "ERROR 032: Autoloader(20240101000000) not exist",
     "--caller 0x00000042 --autoloader 20240101000000 --action load --from IN1 --to CD1"},
    {"OptionsInAnyOrder", "--action release --autoloader 9 --caller Corvath",
     "ERROR 032: Autoloader(9) not exist", "--action release --autoloader 9 --caller Corvath"},
};

// Runs once for each row of kCases.
class CommandAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(CommandAnswers, AnswerAndEchoAreExact) {
    const AnswerCase& test = GetParam();
    testing::FakeWindowBus windows;
    // Only titles are looked up through the bus. Any nonzero number is taken as a caller, so
    // "12345" passes and "0" fails, while an unknown title such as "Nobody" gets 031.
    windows.titles = {{"Corvath", 0x42}, {"Archive job", 0x43}};
    // With no units registered, every --autoloader value that gets past the other checks ends with
    // ERROR 032.
    AutoloaderList noUnits;
    CommandInfo command(test.command);

    const auto checked = validateCommand(command, windows, noUnits);

    // An accepted command compares as "", which matches kAccepted.
    EXPECT_EQ(checked ? "" : checked.error().message, test.answer);
    // The parsed flag has to agree with the result, so a rejected command is never left marked as
    // parsed.
    EXPECT_EQ(command.parsed, checked.ok());
    EXPECT_EQ(command.commandText, test.echo);
}

// Each row's name becomes its test name, so the names must be unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(Table, CommandAnswers, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The echo keeps the quotes (see CallerQuotedTitle), but callerText holds the bare title, because
// that title is what is looked up on the bus.
TEST(CommandAnswers, QuotedCallerLosesItsQuotes) {
    testing::FakeWindowBus windows;
    windows.titles = {{"Archive job", 0x43}};
    CommandInfo command("--caller \"Archive job\" --close");

    ASSERT_TRUE(validateCommand(command, windows, AutoloaderList{}));
    EXPECT_EQ(command.callerText, "Archive job");
    EXPECT_EQ(command.action, Action::Close);
}

// The answer echoes the command and may quote a word of it: at any length the
// command can arrive with, the answer must still fit one bus message, and the
// caller still gets it.
TEST(CommandAnswers, EveryAnswerFitsOneBusMessage) {
    const std::string caller = "--caller 0x42 ";
    // Sixteen bytes of the payload are kept back from the one string.
    const std::size_t longest = bus::kMaxPayload - 16;  // what one string can carry
    struct LengthCase {
        const char* name;
        std::string command;
        std::string answerStart;
    };
    // The first command is exactly kMaxCommandText long, so it is parsed, and the whole run of w's
    // is quoted as the unknown word. The second is one byte longer and is refused as syntax before
    // it is parsed. The third fills the carried string: 14 bytes of caller, plus 8 of "--close ",
    // plus longest minus 22 w's, comes to exactly longest bytes.
    const LengthCase cases[] = {
        {"LongestAcceptedUnknownWord", caller + std::string(kMaxCommandText - caller.size(), 'w'),
         "ERROR 013: Unknown command: w"},
        {"OneByteTooLong", caller + std::string(kMaxCommandText + 1 - caller.size(), 'w'),
         "ERROR 030: syntax"},
        {"LongestThatArrives", caller + "--close " + std::string(longest - caller.size() - 8, 'w'),
         "ERROR 030: syntax"},
    };
    for (const LengthCase& c : cases) {
        testing::FakeWindowBus windows;
        CommandInfo command(c.command);
        const auto checked = validateCommand(command, windows, AutoloaderList{});
        // An ASSERT inside the loop ends the whole test at the first case that passes validation.
        ASSERT_FALSE(checked) << c.name;
        command.resultText = checked.error().message;
        EXPECT_TRUE(command.resultText.starts_with(c.answerStart)) << c.name;
        // Even a command refused for its length keeps its caller, so the answer still has
        // somewhere to go.
        EXPECT_EQ(command.callerText, "0x42") << c.name;
        EXPECT_TRUE(command.commandText.starts_with(caller)) << c.name;
        // Every answer has to fit one message, even when it quotes a word or echoes the full
        // command.
        EXPECT_LE(autoloaderReport(command).payload.size(), bus::kMaxPayload) << c.name;
    }
}

}  // namespace
}  // namespace lodestack::traybot
