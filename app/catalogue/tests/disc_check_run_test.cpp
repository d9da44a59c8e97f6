// The check of one disc on demand, driven by unspool's reports: what counts as a good,
// bad or unreadable file, a check that could not be made, and a tool that ends early.
#include "app/catalogue/check/disc_check_run.h"

#include <gtest/gtest.h>

#include "app/core/tests/support/fake_tool_launcher.h"

namespace lodestack::catalogue {
namespace {

using corvath::FakeToolLauncher;

// One report as the four fields that follow "Unspool.exe" in a bus::copyData message.
struct Sent {
    std::string key, item, value, value2;
};

// One script of reports and the result it must produce.
struct ScriptCase {
    const char* name;
    std::vector<Sent> reports;
    std::int64_t good;
    std::vector<std::string> bad;
    std::vector<std::string> unreadable;
    std::string failure;
    bool everyFileGood;
};

class DiscCheckRunTest : public ::testing::Test {
protected:
    // Device and caller title become the --target and --caller parameters.
    DiscCheckRunTest() {
        request.device = "sim:dvd1";
        request.callerTitle = "Lodestack check";
    }

    // Each report must be taken by the run, which receive signals by returning 1.
    void send(const Sent& report) {
        EXPECT_EQ(run.receive(bus::copyData(
                      {"Unspool.exe", report.key, report.item, report.value, report.value2})),
                  1);
    }

    FakeToolLauncher launcher;
    std::vector<DiscCheckResult> results;
    std::vector<int> percents;
    // Declared after launcher, results and percents, so these exist when the run is built, since
    // members are initialised in declaration order.
    DiscCheckRun run{launcher, [this](const DiscCheckResult& result) { results.push_back(result); },
                     [this](int percent) { percents.push_back(percent); }};
    DiscCheckRequest request;
};

// One run serves all cases, so start must succeed again after each run has ended. "Differs" and
// "Unlisted" count as bad, while "Unreadable" and "Missing" count as unreadable. The report keys
// 10, 20, 0 and 30 do not appear in the result.
TEST_F(DiscCheckRunTest, ReportsBecomeGoodBadAndUnreadableFiles) {
    const ScriptCase cases[] = {
        {"clean",
         {{"100", "Label", "T-001", ""},
          {"Checking", "Start", "", ""},
          {"", "Progress", "50", ""},
          {"5", "Verified", "", ""},
          {"", "End", "", ""}},
         5,
         {},
         {},
         "",
         true},
        {"damaged",
         {{"100", "Label", "T-001", ""},
          {"10", "CopyError", "sim:dvd1:/home/a.txt", "Differs"},
          {"20", "CopyError", "sim:dvd1:/home/b.txt", "Unreadable"},
          {"0", "CopyError", "sim:dvd1:/home/gone.txt", "Missing"},
          {"30", "CopyError", "sim:dvd1:/home/extra.txt", "Unlisted"},
          {"2", "Verified", "", ""},
          {"", "End", "", ""}},
         2,
         {"home/a.txt", "home/extra.txt"},
         {"home/b.txt", "home/gone.txt"},
         "",
         false},
        {"old disc",
         {{"100", "Label", "T-001", ""}, {"", "Error", "No checksums", ""}},
         0,
         {},
         {},
         "No checksums",
         false},
        {"empty drive", {{"", "Error", "No disc", ""}}, 0, {}, {}, "No disc", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        ASSERT_TRUE(run.start(request));
        for (const Sent& report : c.reports) {
            send(report);
        }
        // Launcher calls accumulate across cases, so the newest call is the last index.
        launcher.endCall(launcher.calls().size() - 1, 0);  // the exit after the last report
        // The result arrives only at the tool's exit, not at the "End" report.
        ASSERT_EQ(results.size(), 1u) << "the run ends once";
        const DiscCheckResult& result = results.front();
        EXPECT_EQ(result.good, c.good);
        EXPECT_EQ(result.bad, c.bad);
        EXPECT_EQ(result.unreadable, c.unreadable);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(result.everyFileGood(), c.everyFileGood);
        EXPECT_FALSE(run.running());
    }
    // Only the "Progress" report of the clean case yields a percent; "Start", "Label" and the rest
    // add none.
    EXPECT_EQ(percents, std::vector<int>{50});
}

// With no "End" report, nothing is delivered until the exit. Files already reported stay in the
// result, "sim:dvd1:/a.txt" reduced to "a.txt", yet made() is false.
TEST_F(DiscCheckRunTest, ToolThatEndsWithoutItsLastReportFailsTheCheck) {
    ASSERT_TRUE(run.start(request));
    send({"100", "Label", "T-001", ""});
    send({"10", "CopyError", "sim:dvd1:/a.txt", "Differs"});
    EXPECT_TRUE(results.empty());
    launcher.endCall(0, 0);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results.front().made());
    EXPECT_FALSE(results.front().everyFileGood());
    EXPECT_EQ(results.front().bad, std::vector<std::string>{"a.txt"});
}

// parameters is static. Without keptDatabase there is no --catalogue, and a path with a blank is
// kept whole by the quotes.
TEST_F(DiscCheckRunTest, ParametersNameTheDriveAndTheKeptDatabaseQuoted) {
    EXPECT_EQ(DiscCheckRun::parameters(request),
              "--caller \"Lodestack check\" --target \"sim:dvd1\" --checksums");
    request.keptDatabase = "/home/ann/Data base/20240131235959-Tax.db";
    ASSERT_TRUE(run.start(request));
    EXPECT_EQ(launcher.calls().front().tool, corvath::Tool::Unspool);
    EXPECT_EQ(launcher.calls().front().parameters,
              "--caller \"Lodestack check\" --target \"sim:dvd1\" --checksums --catalogue "
              "\"/home/ann/Data base/20240131235959-Tax.db\"");
    EXPECT_FALSE(run.start(request)) << "one check at a time";

    // This run is built without a progress callback. When the launch fails, start returns false,
    // the run is not running, and no result is delivered.
    launcher.failNextStart("no unspool");
    DiscCheckRun other(launcher,
                       [this](const DiscCheckResult& result) { results.push_back(result); });
    EXPECT_FALSE(other.start(request));
    EXPECT_FALSE(other.running());
    EXPECT_TRUE(results.empty());
}

}  // namespace
}  // namespace lodestack::catalogue
