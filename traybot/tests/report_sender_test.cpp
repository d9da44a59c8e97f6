// The autoloader report: its two texts, its tag, and how often it is tried.
#include <gtest/gtest.h>

#include "traybot/reports/report_sender.h"
#include "traybot/tests/fake_window_bus.h"

namespace lodestack::traybot {
namespace {

// Records each pause it is asked for instead of sleeping, so a test can count retries and check
// their lengths without waiting.
class CountingClock final : public Clock {
public:
    std::tm localNow() const override { return {}; }
    void sleepFor(std::chrono::milliseconds pause) override { pauses.push_back(pause); }
    std::vector<std::chrono::milliseconds> pauses;
};

// Builds a command with tag 0x1234 whose caller and result are already filled in, as report()
// receives a finished command.
std::unique_ptr<CommandInfo> finished(std::string caller, std::string result) {
    auto command = std::make_unique<CommandInfo>("--caller " + caller + " --close", 0x1234);
    command->callerText = std::move(caller);
    command->resultText = std::move(result);
    return command;
}

// The caller title matches a known window, so exactly one copy-data message goes out and no pause
// is taken. The echo rebuilds the command line from the caller text as given, spaces left
// unquoted.
TEST(ReportSender, SendsEchoAndResultWithTheCommandsTag) {
    testing::FakeWindowBus windows;
    windows.titles = {{"Corvath main", 0x77}};
    CountingClock clock;
    ReportSender(windows, clock).report(*finished("Corvath main", "DONE"));

    ASSERT_EQ(windows.sent.size(), 1u);
    EXPECT_EQ(windows.sent[0].handle, 0x77u);
    const bus::Message& message = windows.sent[0].message;
    EXPECT_EQ(message.kind, bus::Kind::CopyData);
    EXPECT_EQ(message.tag, 0x1234u);
    EXPECT_EQ(bus::decodeStrings(message.payload),
              (std::vector<std::string>{"TRAYBOT --caller Corvath main --close", "DONE"}));
    EXPECT_TRUE(clock.pauses.empty());
}

TEST(ReportSender, LongTextsAreCarriedWhole) {
    testing::FakeWindowBus windows;
    CountingClock clock;
    const std::string longCaller(600, 'x');
    windows.titles = {{longCaller, 0x78}};
    ReportSender(windows, clock).report(*finished(longCaller, std::string(400, 'r')));
    ASSERT_EQ(windows.sent.size(), 1u);
    const auto texts = bus::decodeStrings(windows.sent[0].message.payload);
    ASSERT_TRUE(texts);
    // "TRAYBOT --caller  --close" has 25 characters, so the echo must be 625 long: neither text is
    // cut to a fixed size.
    EXPECT_EQ((*texts)[0].size(), std::string("TRAYBOT --caller  --close").size() + 600);
    EXPECT_EQ((*texts)[1].size(), 400u);
}

// The caller is given as handle text and is found although no titles are known. Every send is
// answered 0, so it is sent five times with four pauses of kReportPause: there is a pause between
// tries but none after the last.
TEST(ReportSender, CallerAnsweringZeroGetsFiveTriesWithPauses) {
    testing::FakeWindowBus windows;
    windows.answer = 0;
    CountingClock clock;
    ReportSender(windows, clock).report(*finished("0x00000042", "OK"));
    EXPECT_EQ(windows.sent.size(), 5u);
    EXPECT_EQ(clock.pauses, std::vector<std::chrono::milliseconds>(4, kReportPause));
}

// An empty caller and a title that matches no window both end without any send or pause.
TEST(ReportSender, NothingIsSentWithoutAFindableCaller) {
    testing::FakeWindowBus windows;
    CountingClock clock;
    ReportSender sender(windows, clock);
    sender.report(*finished("", "ERROR 030: syntax"));
    sender.report(*finished("Gone window", "DONE"));
    EXPECT_TRUE(windows.sent.empty());
    EXPECT_TRUE(clock.pauses.empty());
}

}  // namespace
}  // namespace lodestack::traybot
