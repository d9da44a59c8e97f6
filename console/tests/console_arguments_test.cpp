// The command line: what each subcommand takes, and bad usage named in the message.
#include <gtest/gtest.h>

#include "console/console_arguments.h"

namespace lodestack::console {
namespace {

using Args = std::vector<std::string>;

// Option values come both as separate words and as --copies=2; "--" ends the options, so "-b"
// after it is a source. "DVD DL" maps to DiscType::DVDDL, --no-index-on-disc clears writeIndex, a
// repeated --note adds lines in order, and --json and --on-error land in common.
TEST(ConsoleArguments, ArchiveTakesEveryOptionAndItsSources) {
    const auto parsed = parseCommandLine({"archive", "--device",   "sim:dvd1", "--disc",
                                          "DVD DL",  "--copies=2", "--verify", "--no-index-on-disc",
                                          "--name",  "Fotos",      "--note",   "one",
                                          "--note",  "two",        "--json",   "--on-error",
                                          "end",     "a",          "--",       "-b"});
    ASSERT_TRUE(parsed) << parsed.error().message;
    EXPECT_TRUE(parsed->common.json);
    EXPECT_EQ(parsed->common.onError, OnError::End);
    const auto& archive = std::get<ArchiveArguments>(parsed->action);
    EXPECT_EQ(archive.device, "sim:dvd1");
    EXPECT_EQ(archive.discType, corvath::DiscType::DVDDL);
    EXPECT_EQ(archive.copies, 2);
    EXPECT_TRUE(archive.verify);
    EXPECT_FALSE(archive.writeIndex);
    EXPECT_EQ(archive.jobName, "Fotos");
    EXPECT_EQ(archive.noteLines, (Args{"one", "two"}));
    EXPECT_EQ(archive.sources, (Args{"a", "-b"}));
}

// --to selects SpecialPath and "skip" maps to FileSetting::NoCopyFile; --old-place selects OldPath
// and leaves onConflict empty, so the restore later takes the saved setting.
TEST(ConsoleArguments, RestoreToAFolderOrToTheOldPlace) {
    const auto to = parseCommandLine({"restore", "--device", "autoloader:R1", "--to", "/tmp/x",
                                      "--per-disc-folder", "--on-conflict", "skip"});
    ASSERT_TRUE(to) << to.error().message;
    const auto& restore = std::get<RestoreArguments>(to->action);
    EXPECT_EQ(restore.mode, corvath::RestoreMode::SpecialPath);
    EXPECT_EQ(restore.destination, "/tmp/x");
    EXPECT_TRUE(restore.perDiscFolder);
    EXPECT_EQ(restore.onConflict, corvath::FileSetting::NoCopyFile);

    const auto old = parseCommandLine({"restore", "--old-place", "--device", "/dev/sr0"});
    ASSERT_TRUE(old) << old.error().message;
    EXPECT_EQ(std::get<RestoreArguments>(old->action).mode, corvath::RestoreMode::OldPath);
    EXPECT_FALSE(std::get<RestoreArguments>(old->action).onConflict);
}

// jobs takes an optional mask that defaults to empty; search and report each take one positional,
// and devices takes none.
TEST(ConsoleArguments, ListingCommandsTakeTheirArgument) {
    EXPECT_EQ(std::get<JobsArguments>(parseCommandLine({"jobs"})->action).mask, "");
    EXPECT_EQ(std::get<JobsArguments>(parseCommandLine({"jobs", "2026*"})->action).mask, "2026*");
    EXPECT_EQ(std::get<SearchArguments>(parseCommandLine({"search", "*.txt"})->action).pattern,
              "*.txt");
    EXPECT_EQ(std::get<ReportArguments>(parseCommandLine({"report", "J"})->action).job, "J");
    EXPECT_TRUE(std::holds_alternative<DevicesArguments>(parseCommandLine({"devices"})->action));
}

// For check, --job is optional, so its absence gives an empty optional; options may come in any
// order and in --device=value form.
TEST(ConsoleArguments, CheckTakesADriveAndOptionallyAJob) {
    const auto plain = parseCommandLine({"check", "--device", "/dev/sr0"});
    ASSERT_TRUE(plain) << plain.error().message;
    EXPECT_EQ(std::get<CheckArguments>(plain->action).device, "/dev/sr0");
    EXPECT_FALSE(std::get<CheckArguments>(plain->action).job);
    const auto withJob =
        parseCommandLine({"check", "--job", "20240131235959-Tax", "--device=sim:dvd1", "--json"});
    ASSERT_TRUE(withJob) << withJob.error().message;
    EXPECT_EQ(std::get<CheckArguments>(withJob->action).job, "20240131235959-Tax");
    EXPECT_EQ(std::get<CheckArguments>(withJob->action).device, "sim:dvd1");
    EXPECT_TRUE(withJob->common.json);
}

// One rejected command line and the text its error message must contain.
struct BadUsage {
    Args arguments;
    std::string named;  // the message must name this
};

class ConsoleBadUsage : public ::testing::TestWithParam<BadUsage> {};

// Every rejected command line has code 2, the value of kExitUsage that main returns for bad usage,
// and its message names the offending word.
TEST_P(ConsoleBadUsage, IsCodeTwoAndNamesTheArgument) {
    const auto parsed = parseCommandLine(GetParam().arguments);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().code, 2);
    EXPECT_NE(parsed.error().message.find(GetParam().named), std::string::npos)
        << parsed.error().message;
}

// Cases: no words at all, an unknown command, a missing required option or positional, an option
// without its value, an option archive rejects (--speed), bad values (copies 0, 2x and 1000, a
// 14-character name, a name with a slash, unknown disc and policy words), a flag given a value,
// restore with neither or both of --old-place and --to, --per-disc-folder with --old-place, and
// extra positionals.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleBadUsage,
    ::testing::Values(
        BadUsage{{}, "no command"}, BadUsage{{"burn"}, "burn"},
        BadUsage{{"archive", "src"}, "--device"},
        BadUsage{{"archive", "--device", "sim:a"}, "SOURCE"},
        BadUsage{{"archive", "--device"}, "--device"},
        BadUsage{{"archive", "--device", "d", "--speed", "4", "s"}, "--speed"},
        BadUsage{{"archive", "--device", "d", "--disc", "HDDVD", "s"}, "HDDVD"},
        BadUsage{{"archive", "--device", "d", "--copies", "0", "s"}, "--copies"},
        BadUsage{{"archive", "--device", "d", "--copies", "2x", "s"}, "2x"},
        BadUsage{{"archive", "--device", "d", "--copies", "1000", "s"}, "--copies"},
        BadUsage{{"archive", "--device", "d", "--name", "FourteenChars1", "s"}, "FourteenChars1"},
        BadUsage{{"archive", "--device", "d", "--name", "a/b", "s"}, "a/b"},
        BadUsage{{"archive", "--device", "d", "--verify=yes", "s"}, "--verify"},
        BadUsage{{"archive", "--device", "d", "--on-error", "ignore", "s"}, "ignore"},
        BadUsage{{"restore", "--device", "d"}, "--old-place"},
        BadUsage{{"restore", "--device", "d", "--old-place", "--to", "x"}, "--to"},
        BadUsage{{"restore", "--to", "x"}, "--device"},
        BadUsage{{"check", "--job", "J"}, "--device"},
        BadUsage{{"check", "--device", "d", "disc2"}, "disc2"},
        BadUsage{{"check", "--device", "d", "--job"}, "--job"},
        BadUsage{{"restore", "--device", "d", "--old-place", "--per-disc-folder"},
                 "--per-disc-folder"},
        BadUsage{{"restore", "--device", "d", "--to", "x", "--on-conflict", "merge"}, "merge"},
        BadUsage{{"restore", "--device", "d", "--to", "x", "extra"}, "extra"},
        BadUsage{{"devices", "extra"}, "extra"}, BadUsage{{"search"}, "PATTERN"},
        BadUsage{{"report"}, "JOB"}, BadUsage{{"jobs", "a", "b"}, "b"}));

}  // namespace
}  // namespace lodestack::console
