/*
 * Runs kilnwrite end to end on a virtual drive through the fixture. Each test prepares a blank, a
 * used disc or injected faults, writes a disc list, runs the program, and compares the reports the
 * window collected, usually thinned by milestones, and the console text. Afterwards it checks the
 * drive's saved state, such as blank, session closed or tray open. Parameterized suites cover
 * option sequences, failures and speed texts. Single tests cover refused sources, targets and
 * discs, tray handling, a silent run and the recorder log.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/fs/file_io.h"
#include "platform/fs/folders.h"
#include "platform/text/text.h"
#include "tools/kilnwrite/tests/kilnwrite_fixture.h"

namespace lodestack::kilnwrite::testing {
namespace {

using Reports = std::vector<Report>;

const Report kOk{"", "OK", ""};
const Report kFreeDvd{"DVD-R", "DiscType", "4482"};  // 4,700,372,992 bytes in MiB

// True only if the key's progress percentages rise strictly and the last one is 100. With no
// progress reports, last stays -1 and the result is false. std::stol throws on a value that is not
// a number.
bool isRising(const Reports& reports, const std::string& key) {
    long last = -1;
    for (const Report& report : reports) {
        if (report.key == key && report.item == "Progress") {
            const long percent = std::stol(report.value);
            if (percent <= last) {
                return false;
            }
            last = percent;
        }
    }
    return last == 100;
}

// One report-sequence case: the blank's disc type, the list lines written before the data lines,
// and the milestones expected.
struct SequenceCase {
    const char* name;
    int discType;
    std::vector<std::string> lines;
    Reports expected;
};

class ReportSequenceTest : public KilnwriteTest,
                           public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(ReportSequenceTest, WritesTheDiscWithTheReportsInOrder) {
    driveWithBlank(GetParam().discType);
    const RunResult result = runOn(writeDiscList(GetParam().lines));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.milestones(), GetParam().expected) << result.console;
    // Progress must rise to 100 for each phase the case expects. Phases absent from the
    // expectation are not checked.
    for (const char* key : {"Emulate", "Burn", "Verify"}) {
        const bool used = std::any_of(GetParam().expected.begin(), GetParam().expected.end(),
                                      [&](const Report& r) { return r.key == key; });
        if (used) {
            EXPECT_TRUE(isRising(result.reports, key)) << key;
        }
    }
    // After a real write, the disc is no longer blank, its session is closed and its used count is
    // above 300000.
    auto state = m_drive->load();
    EXPECT_FALSE(state->blank);
    EXPECT_TRUE(state->sessionClosed);
    EXPECT_GT(state->used, 300000u);
}

// Options match regardless of case, as option=verify shows. Title sets the name in Start reports,
// and MyDisc is the name without one. On the type-13 blank, reported as DVD+R, EmulateBurn skips
// the test pass and writes for real.
INSTANTIATE_TEST_SUITE_P(
    Options, ReportSequenceTest,
    ::testing::Values(
        SequenceCase{
            "NoOptions",
            5,
            {"Label=Backup-001"},
            {kFreeDvd, {"Burning", "Start", "Backup-001"}, {"Burn", "Progress", "100"}, kOk}},
        SequenceCase{"Verify",
                     5,
                     {"Option=Verify"},
                     {kFreeDvd,
                      {"Burning", "Start", "MyDisc"},
                      {"Burn", "Progress", "100"},
                      {"Verifying", "Start", "MyDisc"},
                      {"Verify", "Progress", "100"},
                      kOk}},
        SequenceCase{"EmulateBurnVerify",
                     5,
                     {"Title=T", "Option=EmulateBurn", "option=verify"},
                     {kFreeDvd,
                      {"Emulating", "Start", "T"},
                      {"Emulate", "Progress", "100"},
                      {"Burning", "Start", "T"},
                      {"Burn", "Progress", "100"},
                      {"Verifying", "Start", "T"},
                      {"Verify", "Progress", "100"},
                      kOk}},
        SequenceCase{"DvdPlusRNeverTestWrites",
                     13,
                     {"Option=EmulateBurn"},
                     {{"DVD+R", "DiscType", "4482"},
                      {"Burning", "Start", "MyDisc"},
                      {"Burn", "Progress", "100"},
                      kOk}},
        SequenceCase{"IsoJolietOnCd",
                     2,
                     {"Disc=CD", "FileSystem=Joliet", "Option=Verify"},
                     {{"CD-R", "DiscType", "700"},
                      {"Burning", "Start", "MyDisc"},
                      {"Burn", "Progress", "100"},
                      {"Verifying", "Start", "MyDisc"},
                      {"Verify", "Progress", "100"},
                      kOk}}),
    [](const auto& info) { return std::string(info.param.name); });

// faults are key/value pairs handed to the virtual drive's setFaults.
struct FailureCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::pair<std::string, std::string>> faults;
    Reports expected;
};

class FailureTest : public KilnwriteTest, public ::testing::WithParamInterface<FailureCase> {};

// Failures still exit with code 0. The outcome shows only in the final Error report.
TEST_P(FailureTest, EndsWithTheErrorWordAndTheCause) {
    driveWithBlank(5);
    ASSERT_TRUE(m_drive->setFaults(GetParam().faults));
    const RunResult result = runOn(writeDiscList(GetParam().lines));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.milestones(), GetParam().expected) << result.console;
}

// In WriteFailsPartWay, block 168 of 422 matches the given 40 as a percentage: 422 × 40 / 100 =
// 168.8, truncated. A disc type that never settles ends the run before any DiscType report.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailureTest,
    ::testing::Values(
        FailureCase{
            "WrongClassNamesTheRealType", {"Disc=CD"}, {}, {kFreeDvd, {"", "Error", "Disc type"}}},
        FailureCase{"VerifyMismatchAfterBurn100",
                    {"Option=Verify"},
                    {{"verify", "fail"}},
                    {kFreeDvd,
                     {"Burning", "Start", "MyDisc"},
                     {"Burn", "Progress", "100"},
                     {"Verifying", "Start", "MyDisc"},
                     {"", "Error", "System", "block 211 differs from the image (injected fault)"}}},
        FailureCase{"WriteFailsPartWay",
                    {},
                    {{"write-fail-at", "40"}},
                    {kFreeDvd,
                     {"Burning", "Start", "MyDisc"},
                     {"", "Error", "System", "write error at block 168 of 422 (injected fault)"}}},
        FailureCase{"DiscTypeNeverSettles",
                    {},
                    {{"type-flaps", "yes"}},
                    {{"", "Error", "System",
                      "the drive answered no disc type twice alike in 10 queries"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Emulate alone on this disc is a System error, whereas EmulateBurn on it just writes. The disc
// stays blank.
TEST_F(KilnwriteTest, EmulateOnlyOnAPlusDiscIsASystemErrorThatSaysWhy) {
    driveWithBlank(13);
    const RunResult result = runOn(writeDiscList({"Option=Emulate"}));
    EXPECT_EQ(result.milestones(),
              (Reports{{"DVD+R", "DiscType", "4482"},
                       {"", "Error", "System",
                        "a DVD+R disc cannot do a test write; nothing was written"}}));
    EXPECT_TRUE(m_drive->load()->blank);
}

// The disc is read back in pieces on two threads: a fault in a later piece than the first
// ends the run as one in the first does.
TEST_F(KilnwriteTest, UnreadableSectorDeepInTheDiscFailsTheVerify) {
    driveWithBlank(5);
    ASSERT_TRUE(fs::writeFileAtomically(m_sources / "big.bin", std::string(3 << 20, 'g')));
    // The fault spans 2048 bytes at offset 2621440, which is block 2621440 / 2048 = 1280. That
    // lies inside the 3 MiB file, past the first piece read back.
    ASSERT_TRUE(m_drive->setFaults({{"unreadable", "2621440:2048"}}));
    const RunResult result = runOn(writeDiscList(
        {"Option=Verify",
         "DATA=job/big.bin<" + text::escapeLineSafePath((m_sources / "big.bin").string())}));
    EXPECT_EQ(result.milestones(),
              (Reports{kFreeDvd,
                       {"Burning", "Start", "MyDisc"},
                       {"Burn", "Progress", "100"},
                       {"Verifying", "Start", "MyDisc"},
                       {"", "Error", "System", "unreadable sector at block 1280"}}));
}

TEST_F(KilnwriteTest, EmulateOnlyTestWritesAndLeavesTheDiscBlank) {
    driveWithBlank(5);
    // Emulate without EmulateBurn only test-writes. Verify is not run, and the disc stays blank.
    const RunResult result = runOn(writeDiscList({"Option=Emulate", "Option=Verify"}));
    EXPECT_EQ(
        result.milestones(),
        (Reports{kFreeDvd, {"Emulating", "Start", "MyDisc"}, {"Emulate", "Progress", "100"}, kOk}));
    EXPECT_TRUE(m_drive->load()->blank);
}

TEST_F(KilnwriteTest, DiscThatIsNotEmptyOrNotBlankIsRefused) {
    driveWithBlank(5);
    auto state = *m_drive->load();
    state.used = 2048;  // blank flag set, yet something is on it
    ASSERT_TRUE(m_drive->save(state));
    // A blank flag contradicted by used space is a System error, not Not blank.
    EXPECT_EQ(runOn(writeDiscList({})).last(), (Report{"", "Error", "System"}));

    ASSERT_TRUE(m_drive->takeDisc(m_work / "old.img"));
    ASSERT_TRUE(fs::writeFileAtomically(m_work / "written.iso", std::string(4096, 'w')));
    // A disc holding a 4096-byte image is refused as Not blank. The console line shows its type
    // next to the class the list selects.
    ASSERT_TRUE(m_drive->insertImage(m_work / "written.iso", 5));
    const RunResult written = runOn(writeDiscList({}));
    EXPECT_EQ(written.last(), (Report{"", "Error", "Not blank"}));
    EXPECT_NE(written.console.find("Disc Type: DVD-R   Blank: No   Select Disc Type: DVD\r\n"),
              std::string::npos)
        << written.console;
}

TEST_F(KilnwriteTest, NoDiscEndsWithNoDiscAndOpensTheTrayWhenAsked) {
    // No blank is inserted. YES asks for the tray to open, and that is reported before the final
    // Error.
    const RunResult result = runOn(writeDiscList({}), "YES");
    EXPECT_EQ(result.reports, (Reports{{"", "TrayOpen", ""}, {"", "Error", "No disc"}}));
    EXPECT_NE(result.console.find("Disc Type: Empty\r\n"), std::string::npos) << result.console;
}

TEST_F(KilnwriteTest, EndTrayOpenComesBeforeTheFinalReportAlsoAfterAFailedCheck) {
    driveWithBlank(5);
    // The tray opens even though the disc-type check failed. A value such as later is not taken as
    // a request to open it.
    const RunResult result = runOn(writeDiscList({"Disc=BD"}), "true");
    EXPECT_EQ(result.reports,
              (Reports{kFreeDvd, {"", "TrayOpen", ""}, {"", "Error", "Disc type"}}));
    EXPECT_TRUE(m_drive->load()->trayOpen);

    ASSERT_TRUE(m_drive->closeTray());
    const RunResult ignored = runOn(writeDiscList({"Disc=BD"}), "later");
    EXPECT_EQ(ignored.reports, (Reports{kFreeDvd, {"", "Error", "Disc type"}}));
    EXPECT_FALSE(m_drive->load()->trayOpen);
}

TEST_F(KilnwriteTest, BdDualLayerIsToldByItsCapacity) {
    // 50050629632 bytes is exactly 47732 MiB, the value in the DiscType report. With that
    // capacity, the disc counts as BD DL and not as BD.
    ASSERT_TRUE(m_drive->insertBlank(18, 50050629632));
    const RunResult asBd = runOn(writeDiscList({"Disc=BD"}));
    EXPECT_EQ(asBd.last(), (Report{"", "Error", "Disc type"}));
    const RunResult asBdDl = runOn(writeDiscList({"Disc=BD DL", "Label=Big"}));
    EXPECT_EQ(asBdDl.last(), kOk) << asBdDl.console;
    EXPECT_EQ(asBdDl.reports.front(), (Report{"BD-R", "DiscType", "47732"}));
}

TEST_F(KilnwriteTest, SourceOrTargetThatIsNotThereEndsTheRunAtOnce) {
    driveWithBlank(5);
    const Report source{"", "Error", "Source"};
    const Report target{"", "Error", "Target"};
    const Reports missingList{{"", "Error", "Source", (m_work / "missing.txt").string()}};
    EXPECT_EQ(runOn(m_work / "missing.txt").reports, missingList);
    ASSERT_EQ(::mkfifo((m_work / "pipe.txt").c_str(), 0600), 0);  // no writer: never ends
    const Reports pipe{{"", "Error", "Source", (m_work / "pipe.txt").string()}};
    EXPECT_EQ(runOn(m_work / "pipe.txt").reports, pipe);
    const Reports emptyList{
        {"", "Error", "Source", (m_work / "20240131235959-Test001.txt").string()}};
    // A list whose only DATA line has no source names the list file itself in the Source error.
    EXPECT_EQ(runOn(writeDiscList({"Label=x", "DATA=job<"}, false)).reports, emptyList);
    const auto list = writeDiscList({});
    // Device ids that are not a recorder, the empty one included, end with Target alone.
    for (const char* device : {"/dev/null", "sim:nothere", "E:", ""}) {
        EXPECT_EQ(run({"--caller", kCaller, "--source", list.string(), "--target", device}).reports,
                  Reports{target})
            << device;
    }
    EXPECT_TRUE(m_drive->load()->blank) << "the recorder is not touched";
}

// No DATA line is skipped: the run ends before the recorder is touched, naming
// the file, so the job does not go on rewriting discs that lack it.
TEST_F(KilnwriteTest, DataLineThatCannotBeWrittenEndsTheRunNamingTheFile) {
    driveWithBlank(5);
    const std::string sources = m_sources.string();
    ASSERT_EQ(::mkfifo((m_sources / "pipe").c_str(), 0600), 0);
    std::string deep = "job";
    // Builds job/d/d/... with 50,000 levels below job.
    for (int i = 0; i < 50'000; ++i) {
        deep += "/d";
    }
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::string named;
    } cases[] = {
        {"vanished since planning", {"DATA=job/gone<" + sources + "/gone"}, sources + "/gone"},
        {"a pipe", {"DATA=job/pipe<" + sources + "/pipe"}, sources + "/pipe"},
        {"one destination twice",
         {"DATA=job/same<" + sources + "/top.dat", "DATA=job/same<" + sources + "/top.dat"},
         sources + "/top.dat"},
        {"a folder's content meets a listed file",
         {"DATA=job/docs/a.txt<" + sources + "/top.dat", "DATA=job/docs<" + sources + "/docs"},
         sources + "/docs/a.txt"},
        {"deeper than a disc holds", {"DATA=" + deep + "/f<" + sources + "/top.dat"}, deep + "/f"},
    };
    // Each case must produce only the Source error naming the offending file or destination, with
    // no DiscType report before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult result = runOn(writeDiscList(c.lines, false));
        const Reports expected{{"", "Error", "Source", c.named}};
        EXPECT_EQ(result.reports, expected) << result.console;
    }
    EXPECT_TRUE(m_drive->load()->blank) << "the recorder is not touched";
}

TEST_F(KilnwriteTest, WithoutACallerTheRunIsSilentAndStillWrites) {
    driveWithBlank(5);
    // Without --caller no report reaches the window, yet the disc is still written.
    const RunResult result =
        run({"--source", writeDiscList({}).string(), "--target", m_drive->deviceId()});
    EXPECT_TRUE(result.reports.empty());
    EXPECT_FALSE(m_drive->load()->blank);
}

TEST_F(KilnwriteTest, SourceThatVanishesWhileWritingFailsTheDisc) {
    driveWithBlank(5);
    // When the report that burning has started arrives, the answer deletes a listed source file,
    // so the write fails when it tries to open that file.
    m_window->answerWith([this](const bus::Message& message, bus::Endpoint&) {
        const auto report = test_support::decodeReport(message);
        if (report && report->key == "Burning" && report->item == "Start") {
            std::filesystem::remove(m_sources / "top.dat");
        }
        return 1;
    });
    const RunResult result = runOn(writeDiscList({"Option=Verify"}));
    EXPECT_EQ(result.last(), (Report{"", "Error", "System",
                                     "source file \"" + (m_sources / "top.dat").string() +
                                         "\": cannot be opened: No such file or directory"}));
    // The failure comes before the burn phase completes, so no Burn 100 report is sent.
    EXPECT_EQ(
        std::count(result.reports.begin(), result.reports.end(), Report{"Burn", "Progress", "100"}),
        0);
}

TEST_F(KilnwriteTest, RecorderLogTellsTheRun) {
    driveWithBlank(5);
    ASSERT_EQ(runOn(writeDiscList({})).last(), kOk);
    // The recorder library's log in the data folder's Log folder. Each line below is searched for
    // as a substring.
    const auto log = fs::readFileBytes(fs::dataFolder() / "Log" / "StarBurn.txt");
    ASSERT_TRUE(log);
    for (const char* line :
         {"open sim:writer: ok", "track at once: ok", "close session: ok", "shut down"}) {
        EXPECT_NE(log->find(line), std::string::npos) << line;
    }
}

struct SpeedCase {
    const char* speedLine;     // "" for none
    const char* speedOption;   // "" for none
    const char* expectedLine;  // console speed line
};

class SpeedTest : public KilnwriteTest, public ::testing::WithParamInterface<SpeedCase> {};

// The drive offers only 706, 1400 and 2800. With the CD unit of 176, the active speed shows as
// whole X, truncated: 2800 / 176 = 15.9 gives 15 X.
TEST_P(SpeedTest, SpeedTextChoosesAmongTheAcceptedSpeeds) {
    driveWithBlank(2);
    auto state = *m_drive->load();
    state.speeds = {706, 1400, 2800};
    ASSERT_TRUE(m_drive->save(state));
    std::vector<std::string> lines{"Disc=CD"};
    if (*GetParam().speedLine) {
        lines.push_back(std::string("Speed=") + GetParam().speedLine);
    }
    std::vector<std::string> arguments{"--caller", kCaller,
                                       "--source", writeDiscList(lines).string(),
                                       "--target", m_drive->deviceId()};
    if (*GetParam().speedOption) {
        // --speed is passed alongside the list's Speed line. Per the cases below, the list's line
        // takes precedence.
        arguments.insert(arguments.end(), {"--speed", GetParam().speedOption});
    }
    const RunResult result = run(arguments);
    EXPECT_EQ(result.last(), kOk);
    EXPECT_NE(result.console.find(GetParam().expectedLine), std::string::npos) << result.console;
}

// 24 × 176 = 4224 is above every speed, so the fastest is used. 8x asks for 1408 and gets 1400,
// shown as 7 X. The list's 4X wins over --speed 16X. 1X asks for 176, below all speeds, and gets
// the slowest, 706.
INSTANTIATE_TEST_SUITE_P(
    Texts, SpeedTest,
    ::testing::Values(
        SpeedCase{"4X", "", "(CD)SetWriteSpeed: 4X  ActiveWriteSpeed: 4 X  CurrentWriteSpeed: 4 X"},
        SpeedCase{"24", "", "(CD)SetWriteSpeed: 24  ActiveWriteSpeed: 15 X"},
        SpeedCase{"", "", "(CD)SetWriteSpeed: MAX  ActiveWriteSpeed: 15 X"},
        SpeedCase{"", "8x", "(CD)SetWriteSpeed: 8x  ActiveWriteSpeed: 7 X"},
        SpeedCase{"4X", "16X", "(CD)SetWriteSpeed: 4X  ActiveWriteSpeed: 4 X"},
        SpeedCase{"1X", "", "(CD)SetWriteSpeed: 1X  ActiveWriteSpeed: 4 X"}));

}  // namespace
}  // namespace lodestack::kilnwrite::testing
