/*
 * Checks Reporter against a test window registered on the bus under a title. The tests cover
 * fields that persist between reports, a missing or differing caller title, a window that appears
 * only later, retries after a zero answer, and a fresh window lookup on each attempt. received()
 * decodes every payload into its strings, so each test compares whole messages.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/bus/bus.h"
#include "tests/support/report_window.h"
#include "tools/common/tool_common.h"

namespace lodestack::tools {
namespace {

using Fields = std::vector<std::string>;

using test_support::ReportWindow;

// Every message the window got as its strings, whatever its kind, so that a stray
// message shows too.
std::vector<Fields> received(const ReportWindow& window) {
    std::vector<Fields> all;
    for (const bus::Message& message : window.messages()) {
        all.push_back(bus::decodeStrings(message.payload).value_or(Fields{"undecodable"}));
    }
    return all;
}

constexpr const char* kTitle = "Lodestack - Restore";

// Trace: the second report passes no key, so "Burning" stays. setKey and setValue change fields
// without sending, and the next report carries them. An empty string for the key is passed and so
// overwrites the key, unlike nullopt. value2 is never given before the third report, so it arrives
// as "". The long path, with its non-ASCII name, must arrive unchanged.
TEST(Reporter, FieldsNotPassedKeepThePreviousText) {
    ReportWindow window(kTitle);
    Reporter reporter(std::string(kUnspoolSender), kTitle);
    const std::string longPath = "/home/ann/" + std::string(5000, 'x') + "/\xC3\xA9.txt";

    reporter.report("Burning", "Start", "0");
    reporter.report(std::nullopt, "Progress", "50");
    reporter.setKey("7");
    reporter.report(std::nullopt, "CopyError", longPath, "second text");
    reporter.setValue("12");
    reporter.report("", "End");

    const std::string sender(kUnspoolSender);
    EXPECT_EQ(received(window), (std::vector<Fields>{
                                    {sender, "Burning", "Start", "0", ""},
                                    {sender, "Burning", "Progress", "50", ""},
                                    {sender, "7", "CopyError", longPath, "second text"},
                                    {sender, "", "End", "12", "second text"},
                                }));
}

// Titles must match exactly: a trailing space reaches no window, and an empty title counts as no
// caller.
TEST(Reporter, NoCallerOrAnotherTitleMeansNothingArrives) {
    ReportWindow window(kTitle);
    Reporter(std::string(kKilnwriteSender), std::nullopt).report("Burning", "Start", "0");
    Reporter(std::string(kKilnwriteSender), "").report("Burning", "Start", "0");
    Reporter(std::string(kKilnwriteSender), "Lodestack - Restore ").report("k", "i", "v");
    EXPECT_TRUE(received(window).empty());
}

// The first two reports find no window and return quietly. The reporter keeps its fields, so the
// later report still carries the item "End".
TEST(Reporter, AMissingWindowLosesTheReportAndTheToolGoesOn) {
    Reporter reporter(std::string(kTallymanSender), "No such window");
    reporter.report("", "File", "/a");
    reporter.report("", "End", "0");

    // The window appears later: the next report reaches it.
    ReportWindow window("No such window");
    reporter.report(std::nullopt, "End", "1");
    ASSERT_EQ(received(window).size(), 1u);
    // Index 3 is the value field: sender, key, item, value, value2.
    EXPECT_EQ(received(window)[0][3], "1");
}

// The handler answers 0 seven times, then 1. The first report makes all five attempts, each
// answered 0, so five messages arrive. The second report gets the sixth and seventh zeros and then
// a 1, three messages, eight in all.
TEST(Reporter, AZeroAnswerIsRetriedUpToFiveTimes) {
    std::atomic<int> answered{0};
    ReportWindow window(
        kTitle, [&](const bus::Message&, bus::Endpoint&) { return ++answered > 7 ? 1 : 0; });
    Reporter reporter(std::string(kUnspoolSender), kTitle);

    reporter.report("", "Start");
    EXPECT_EQ(received(window).size(), std::size_t(kMaxReportAttempts));
    reporter.report("", "End");  // two more zeros, then handled
    EXPECT_EQ(received(window).size(), std::size_t(kMaxReportAttempts) + 3);
}

TEST(Reporter, EveryAttemptLooksTheWindowUpAgain) {
    // The window answers 0 and changes its title: the retry finds no window and stops.
    ReportWindow window(kTitle, [](const bus::Message&, bus::Endpoint& endpoint) {
        EXPECT_TRUE(endpoint.setTitle("Lodestack - Archive").ok());
        return 0;
    });
    // After the first zero answer the next lookup finds no window with kTitle, so report returns
    // after one message.
    Reporter(std::string(kUnspoolSender), kTitle).report("", "Start");
    EXPECT_EQ(received(window).size(), 1u);
}

}  // namespace
}  // namespace lodestack::tools
