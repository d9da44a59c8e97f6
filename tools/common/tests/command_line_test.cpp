/*
 * Checks CommandLine::parse against option tables shaped like the planner, writer and restorer
 * tools, through both the word-list and the argc/argv entry points. The table test parses each
 * word list and compares value() for the options a case lists and flag("--checkdisc") for every
 * case. A separate test shows that values() keeps each occurrence of an option in order while
 * value() gives only the first. Every expectation carries the case name, so a failing row names
 * itself.
 */
#include <gtest/gtest.h>

#include <array>

#include "tools/common/tool_common.h"

namespace lodestack::tools {
namespace {

// The same shapes as the three tools' own option tables.
constexpr std::array<OptionSpec, 3> kPlannerOptions{
    {{"--caller", true}, {"--target", true}, {"--source", true}}};
// "--endtrayopen" takes a value here; it is the option whose repeated occurrences the values()
// test reads.
constexpr std::array<OptionSpec, 6> kWriterOptions{{{"--caller", true},
                                                    {"--action", true},
                                                    {"--source", true},
                                                    {"--target", true},
                                                    {"--speed", true},
                                                    {"--endtrayopen", true}}};
// "--checkdisc" is the only entry in these tables with takesValue false, so it is the only flag
// the tests can see set.
constexpr std::array<OptionSpec, 5> kRestorerOptions{{{"--caller", true},
                                                      {"--target", true},
                                                      {"--source", true},
                                                      {"--database", true},
                                                      {"--checkdisc", false}}};

using Words = std::vector<std::string>;
using Values = std::map<std::string, std::optional<std::string>>;

TEST(CommandLine, PlannerAndRestorerWords) {
    // An option left out of expected is not checked at all; an empty optional in expected means
    // value() must report the option as never given.
    const struct {
        const char* name;
        std::span<const OptionSpec> options;
        Words words;
        Values expected;
        bool checkDisc;
    } cases[] = {
        {"capitals are recognised",
         kPlannerOptions,
         {"tallyman", "--CALLER", "Lodestack - Archive", "--Target", "/tmp/J.txt"},
         {{"--caller", "Lodestack - Archive"}, {"--target", "/tmp/J.txt"}, {"--source", {}}},
         false},
        {"an option word after --caller is its value",
         kPlannerOptions,
         {"tallyman", "--caller", "--target", "--source", "/a"},
         {{"--caller", "--target"}, {"--target", {}}, {"--source", "/a"}},
         false},
        {"first value wins and the repeat's value is consumed",
         kPlannerOptions,
         {"tallyman", "--source", "/first", "--source", "--caller", "--caller", "Win"},
         {{"--source", "/first"}, {"--caller", "Win"}},
         false},
        {"unknown words and the program name are ignored",
         kPlannerOptions,
         {"--caller", "stray", "-caller", "x", "--target", "T"},
         {{"--caller", {}}, {"--target", "T"}},
         false},
        {"an option at the end without value is ignored",
         kPlannerOptions,
         {"tallyman", "--target", "T", "--caller"},
         {{"--caller", {}}, {"--target", "T"}},
         false},
        {"values keep case and quotes-free spaces",
         kRestorerOptions,
         {"unspool", "--database", "sim:dvd1:/20240131235959-Tax Papers.db", "--CheckDisc"},
         {{"--database", "sim:dvd1:/20240131235959-Tax Papers.db"}},
         true},
        {"a flag takes no value word",
         kRestorerOptions,
         {"unspool", "--checkdisc", "--target", "/restore"},
         {{"--target", "/restore"}},
         true},
        {"a flag name as a value is a value",
         kRestorerOptions,
         {"unspool", "--source", "--checkdisc"},
         {{"--source", "--checkdisc"}},
         false},
        {"empty line", kRestorerOptions, {}, {{"--caller", {}}}, false},
    };
    // Trace of the repeat case: "--source /first" sets the source, the second "--source" takes
    // "--caller" as its ignored later value, then "--caller Win" sets the caller. In the
    // unknown-words case the leading "--caller" is taken as the program name, and "-caller" with
    // one dash matches no option.
    for (const auto& c : cases) {
        const auto line = CommandLine::parse(c.words, c.options);
        for (const auto& [option, value] : c.expected) {
            EXPECT_EQ(line.value(option), value) << c.name << ": " << option;
        }
        // Planner cases expect false because their table has no "--checkdisc" entry.
        EXPECT_EQ(line.flag("--checkdisc"), c.checkDisc) << c.name;
    }
}

// The trailing "--endtrayopen" has no value word and is dropped, so three values remain. The
// option word's case does not split occurrences, while each value keeps its own case.
TEST(CommandLine, EveryOccurrenceIsKeptForOptionsThatCountEachTime) {
    const auto line =
        CommandLine::parse(Words{"kilnwrite", "--endtrayopen", "YES", "--ENDTRAYOPEN", "no",
                                 "--speed", "8", "--endtrayopen", "True", "--endtrayopen"},
                           kWriterOptions);
    EXPECT_EQ(line.values("--endtrayopen"), (Words{"YES", "no", "True"}));
    EXPECT_EQ(line.value("--endtrayopen"), "YES");
    EXPECT_EQ(line.values("--speed"), Words{"8"});
    // An option never given yields an empty list, not an error.
    EXPECT_TRUE(line.values("--action").empty());
}

TEST(CommandLine, ArgvFormReadsTheSameWords) {
    const char* argv[] = {"unspool", "--Caller", "Main", "--checkdisc"};
    // argc is 4 and counts "unspool", which is skipped as the program name.
    const auto line = CommandLine::parse(4, argv, kRestorerOptions);
    EXPECT_EQ(line.value("--caller"), "Main");
    EXPECT_TRUE(line.flag("--checkdisc"));
}

}  // namespace
}  // namespace lodestack::tools
