/*
 * Provides the fixture for the tests that run the real kilnwrite program against a virtual
 * recorder. SetUp opens a report window under kCaller, creates the virtual drive and writes the
 * source files. A test then writes a disc list, inserts a blank (driveWithBlank, or insertBlank
 * directly), and calls runOn, which builds the command line and hands it to run. run launches the
 * program and keeps only the reports that arrived during that launch, in a RunResult. milestones()
 * thins those reports down to the steps worth asserting on.
 */
#include "tools/kilnwrite/tests/kilnwrite_fixture.h"

#include "platform/fs/file_io.h"
#include "platform/fs/folders.h"
#include "platform/text/text.h"
#include "tests/support/program_run.h"

namespace lodestack::kilnwrite::testing {

namespace fsys = std::filesystem;

// Lets gtest print a Report in failure messages and in matchers such as Contains.
std::ostream& operator<<(std::ostream& out, const Report& report) {
    return out << "(" << report.key << ", " << report.item << ", " << report.value << ", "
               << report.value2 << ")";
}

// Keeps every report except "Progress" ones, but a "Progress" report of "100" is kept as well.
std::vector<Report> RunResult::milestones() const {
    std::vector<Report> kept;
    for (const Report& report : reports) {
        if (report.item != "Progress" || report.value == "100") {
            kept.push_back(report);
        }
    }
    return kept;
}

void KilnwriteTest::SetUp() {
    m_work = fs::dataFolder() / "work";
    m_sources = fs::dataFolder() / "sources";
    fsys::create_directories(m_work);
    // A failed ASSERT here only leaves SetUp, and the test is then marked failed.
    m_window = std::make_unique<test_support::ReportWindow>(kCaller);
    ASSERT_TRUE(m_window->isOpen());
    auto drive = simdev::VirtualDrive::create("writer", "", "");
    ASSERT_TRUE(drive);
    // The drive is moved into a heap object so tests can reach it through m_drive for the whole
    // test.
    m_drive = std::make_unique<simdev::VirtualDrive>(std::move(*drive));
    makeSources();
}

void KilnwriteTest::makeSources() {
    fsys::create_directories(m_sources / "docs" / "deep");
    fsys::create_directories(m_sources / "empty");
    ASSERT_TRUE(fs::writeFileAtomically(m_sources / "docs" / "a.txt", "alpha\n"));
    ASSERT_TRUE(
        fs::writeFileAtomically(m_sources / "docs" / "deep" / "b.bin", std::string(300000, 'b')));
    ASSERT_TRUE(fs::writeFileAtomically(m_sources / "top.dat", std::string(5000, 't')));
}

// Each call writes the same fixed file name in the work folder, replacing any earlier list.
// withData appends DATA lines for the three usual source files.
fsys::path KilnwriteTest::writeDiscList(const std::vector<std::string>& lines, bool withData) {
    std::vector<std::string> all = lines;
    if (withData) {
        const std::string base = text::escapeLineSafePath(m_sources.string());
        for (const char* file : {"docs/a.txt", "docs/deep/b.bin", "top.dat"}) {
            all.push_back("DATA=job/" + std::string(file) + "<" + base + "/" + file);
        }
    }
    const fsys::path list = m_work / "20240131235959-Test001.txt";
    EXPECT_TRUE(text::writeUtf16LeLines(list, all));
    return list;
}

simdev::VirtualDrive& KilnwriteTest::driveWithBlank(int discType) {
    EXPECT_TRUE(m_drive->insertBlank(discType, std::nullopt));
    return *m_drive;
}

RunResult KilnwriteTest::run(const std::vector<std::string>& arguments) {
    // The window collects reports across runs, so counting them first keeps only this run's
    // reports. Each of them must come from the "Kilnwrite.exe" sender.
    const std::size_t reportsBefore = m_window->reports().size();
    test_support::ProgramRun program = test_support::runProgram("kilnwrite", arguments);
    RunResult result;
    result.exitCode = program.exitCode;
    result.console = std::move(program.console);
    const auto all = m_window->reports();
    for (std::size_t i = reportsBefore; i < all.size(); ++i) {
        EXPECT_EQ(all[i].sender, "Kilnwrite.exe");
        result.reports.push_back({all[i].key, all[i].item, all[i].value, all[i].value2});
    }
    return result;
}

RunResult KilnwriteTest::runOn(const fsys::path& discList, const std::string& extra) {
    std::vector<std::string> arguments{"--caller",        kCaller,    "--source",
                                       discList.string(), "--target", m_drive->deviceId()};
    // An empty extra omits --endtrayopen altogether. Any other text is passed as its value, which
    // the tool honours only when it is "true" or "yes".
    if (!extra.empty()) {
        arguments.push_back("--endtrayopen");
        arguments.push_back(extra);
    }
    return run(arguments);
}

}  // namespace lodestack::kilnwrite::testing
