#include "tools/kilnwrite/tests/kilnwrite_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/fs/file_io.h"
#include "platform/fs/folders.h"
#include "platform/text/text.h"

namespace lodestack::kilnwrite::testing {

namespace fsys = std::filesystem;

std::ostream& operator<<(std::ostream& out, const Report& report) {
    return out << "(" << report.key << ", " << report.item << ", " << report.value << ")";
}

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
    m_window = std::make_unique<recorder::testing::BusListener>(kCaller);
    ASSERT_TRUE(m_window->isOpen());
    auto drive = recorder::sim::VirtualDrive::create("writer", "", "");
    ASSERT_TRUE(drive);
    m_drive = std::make_unique<recorder::sim::VirtualDrive>(std::move(*drive));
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

recorder::sim::VirtualDrive& KilnwriteTest::driveWithBlank(int discType) {
    EXPECT_TRUE(m_drive->insertBlank(discType, std::nullopt));
    return *m_drive;
}

RunResult KilnwriteTest::run(const std::vector<std::string>& arguments) {
    const std::string program = std::string(std::getenv("LODESTACK_PROGRAM_DIR")) + "/kilnwrite";
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    const std::size_t reportsBefore = m_window->copyData().size();
    int pipeFds[2];
    EXPECT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    RunResult result;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        result.console.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto all = m_window->copyData();
    for (std::size_t i = reportsBefore; i < all.size(); ++i) {
        const auto& strings = all[i];
        EXPECT_GE(strings.size(), 4u);
        EXPECT_EQ(strings[0], "Kilnwrite.exe");
        result.reports.push_back({strings.at(1), strings.at(2), strings.at(3)});
    }
    return result;
}

RunResult KilnwriteTest::runOn(const fsys::path& discList, const std::string& extra) {
    std::vector<std::string> arguments{"--caller",        kCaller,    "--source",
                                       discList.string(), "--target", m_drive->deviceId()};
    if (!extra.empty()) {
        arguments.push_back("--endtrayopen");
        arguments.push_back(extra);
    }
    return run(arguments);
}

}  // namespace lodestack::kilnwrite::testing
