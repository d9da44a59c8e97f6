// Every program answers a sole --help or --version and ends at once: no window, no
// hand-over to a running instance, nothing written to the data or runtime folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/version/program_info.h"
#include "platform/version/version.h"
#include "tests/support/program_run.h"

namespace {

using lodestack::test_support::runProgram;

struct ProgramCase {
    const char* program;
    const char* helpNames;  // an option or command the usage must name
};

void PrintTo(const ProgramCase& c, std::ostream* out) {
    *out << c.program;
}

class ProgramInfo : public testing::TestWithParam<ProgramCase> {};

bool folderIsEmpty(const char* variable) {
    const char* folder = std::getenv(variable);
    return folder != nullptr && std::filesystem::is_empty(folder);
}

TEST_P(ProgramInfo, VersionNamesProgramAndProjectVersion) {
    const auto run = runProgram(GetParam().program, {"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.console, std::string(GetParam().program) + " " +
                               std::string(lodestack::version::kVersion) + "\n");
    EXPECT_TRUE(folderIsEmpty("LODESTACK_HOME"));
    EXPECT_TRUE(folderIsEmpty("LODESTACK_RUNTIME_DIR"));
}

TEST_P(ProgramInfo, HelpNamesOptionsAndVersion) {
    const auto run = runProgram(GetParam().program, {"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.console.find(GetParam().helpNames), std::string::npos) << run.console;
    EXPECT_NE(run.console.find("--version"), std::string::npos) << run.console;
    EXPECT_TRUE(folderIsEmpty("LODESTACK_HOME"));
    EXPECT_TRUE(folderIsEmpty("LODESTACK_RUNTIME_DIR"));
}

INSTANTIATE_TEST_SUITE_P(
    EveryProgram, ProgramInfo,
    testing::Values(
        ProgramCase{"tallyman", "--target VALUE"}, ProgramCase{"kilnwrite", "--endtrayopen VALUE"},
        ProgramCase{"unspool", "[--checkdisc]"}, ProgramCase{"traybot", "--show"},
        ProgramCase{"corvath", "corvath"}, ProgramCase{"simdrive", "simdrive insert"},
        ProgramCase{"simrobot", "simrobot create"}, ProgramCase{"platterscan", "platterscan"},
        ProgramCase{"quarryall", "--query MASK"}, ProgramCase{"quarryone", "--query MASK"},
        ProgramCase{"busctl", "devicechange"}, ProgramCase{"lodestack", "archive --device"}),
    [](const auto& info) { return std::string(info.param.program); });

}  // namespace

namespace {

using lodestack::version::InfoRequest;

// The tools read their command lines with their own rules: a --help or --version
// among other words keeps its old meaning there.
TEST(InfoRequest, OnlyTheSoleArgumentAsks) {
    struct Case {
        std::vector<const char*> words;  // after the program word
        InfoRequest expected;
    };
    const std::vector<Case> cases = {
        {{"--help"}, InfoRequest::Help},
        {{"--version"}, InfoRequest::Version},
        {{}, InfoRequest::None},
        {{"-h"}, InfoRequest::None},
        {{"--VERSION"}, InfoRequest::None},
        {{"--caller", "--help"}, InfoRequest::None},
        {{"--version", "--target"}, InfoRequest::None},
        {{"--help", "--version"}, InfoRequest::None},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv{"program"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(lodestack::version::infoRequest(static_cast<int>(argv.size()), argv.data()),
                  c.expected)
            << argv.size() - 1 << " words, first " << (c.words.empty() ? "" : c.words[0]);
    }
}

}  // namespace
