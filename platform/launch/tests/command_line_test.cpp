#include <gtest/gtest.h>

#include "platform/launch/launch.h"

namespace lodestack::launch {
namespace {

using Args = std::vector<std::string>;

TEST(SplitCommandLine, FollowsTheWindowsRules) {
    const std::vector<std::pair<std::string, Args>> cases = {
        {"", {}},
        {"   \t ", {}},
        {"--caller Corvath", {"--caller", "Corvath"}},
        {"  a\t b  ", {"a", "b"}},
        {R"(--source "C:\Temp\job list.txt")", {"--source", R"(C:\Temp\job list.txt)"}},
        {R"(a"b c"d)", {"ab cd"}},              // quotes group in the middle of a word
        {R"("" x "")", {"", "x", ""}},          // empty arguments survive
        {R"(say \"hi\")", {"say", R"("hi")"}},  // backslash escapes a quote
        {R"(\\\"x)", {R"(\"x)"}},               // 2n+1 backslashes: n and a quote
        {R"("a\\" b)", {R"(a\)", "b"}},         // 2n backslashes: n, quote closes
        {R"(a\\\\"b c")", {R"(a\\b c)"}},
        {R"(C:\dir\ x)", {R"(C:\dir\)", "x"}},  // backslashes not before a quote
        {R"(trailing\)", {R"(trailing\)"}},
        {R"("open to the end)", {"open to the end"}},
        {R"("a""b")", {R"(a"b)"}},  // "" inside quotes is one quote
        {R"(/dev/sr0:/home/ann/a.txt)", {"/dev/sr0:/home/ann/a.txt"}},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(splitCommandLine(line), expected) << line;
    }
}

TEST(JoinCommandLine, QuotesOnlyArgumentsWithBlanks) {
    const std::vector<std::pair<Args, std::string>> cases = {
        {{}, ""},
        {{"TRAYBOT", "load", "0"}, "TRAYBOT load 0"},
        {{"--caller", "Lodestack - Job 1"}, R"(--caller "Lodestack - Job 1")"},
        {{"a", "", "b"}, R"(a "" b)"},
        {{"tab\there"}, "\"tab\there\""},
        {{R"(C:\My Files\)"}, R"("C:\My Files\\")"},  // the closing quote stays a quote
        {{R"(say "hi" now)"}, R"("say \"hi\" now")"},
    };
    for (const auto& [args, expected] : cases) {
        EXPECT_EQ(joinCommandLine(args), expected);
        EXPECT_EQ(splitCommandLine(joinCommandLine(args)), args);
    }
}

// Titles and paths go into parameter texts as one quoted argument each: whatever
// they hold, splitting gives them back.
TEST(QuoteArgument, EveryArgumentSurvivesTheRoundTrip) {
    const Args cases = {
        "",
        "plain",
        "two words",
        R"(a"b)",
        R"(back\slash)",
        R"(ends\)",
        R"(ends\\)",
        R"(\"quoted\")",
        R"(" leading)",
        "tab\tand\nnewline",
        R"(C:\dir\ "x" \\")",
    };
    for (const std::string& argument : cases) {
        EXPECT_EQ(splitCommandLine("--caller " + quoteArgument(argument) + " --close"),
                  (Args{"--caller", argument, "--close"}))
            << argument;
    }
}

}  // namespace
}  // namespace lodestack::launch
