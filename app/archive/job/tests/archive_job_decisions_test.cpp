// A job never waits forever: tools that end without their last report, an
// autoloader that is busy, offline or silent, and the end button during such waits.
#include <gmock/gmock.h>

#include "app/archive/job/tests/job_fixture.h"

namespace lodestack::corvath::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Strings = std::vector<std::string>;

// The first launch is the planner. It ends with status 3 after a File report and no end report,
// which fails the job as an abort before any writer or robot is started.
TEST_F(ArchiveJobTest, PlannerEndingWithoutEndEndsTheJobWithoutWriting) {
    startJob(request(true));
    plannerSays("File", (sources / "a").string());
    launcher.endCall(0, 3);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_FALSE(ended[0].succeeded);
    EXPECT_TRUE(ended[0].abortRequested);
    EXPECT_TRUE(launched(Tool::Kilnwrite).empty());
    EXPECT_TRUE(launched(Tool::Traybot).empty()) << "the robot was never claimed";
    EXPECT_TRUE(memoHas("Archive.stPlannerEnded exit status 3"));
    EXPECT_THAT(logText(), HasSubstr("tallyman ended before planning was done (exit status 3)"));
}

// A planner exit that comes after its plan was taken in is not an ending: the job goes on and
// succeeds after one good copy.
TEST_F(ArchiveJobTest, PlannerExitAfterEndIsNoFailure) {
    startJob(request(false));
    plan(1);
    launcher.endCall(0, 1);
    EXPECT_TRUE(ended.empty());
    writeOk();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0].succeeded);
}

TEST_F(ArchiveJobTest, PlannerThatCannotStartEndsTheJob) {
    launcher.failNextStart("tallyman is missing");
    startJob(request(false));
    EXPECT_TRUE(ended.empty()) << "told from the event loop";
    // Advancing by zero runs what was queued for the event loop, and only then is the end
    // reported.
    clock.advance(0ms);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_FALSE(ended[0].succeeded);
}

// The robot's use and load are answered and a write has started. The writer then exits with status
// 0 but no result, which counts as a failed write: the disc is rejected, then the same disc is
// loaded again and the job goes on.
TEST_F(ArchiveJobTest, WriterEndingWithoutResultIsAFailedWriteOfTheSameDisc) {
    startJob(request(true));
    plan(1);
    traybotDone();
    traybotDone();
    writerSays("Start", "label", "Burning");
    launcher.endCall(lastCallOf(Tool::Kilnwrite), 0);
    EXPECT_TRUE(memoHas("Archive.stWriterEnded exit status 0"));
    EXPECT_TRUE(memoHas("Archive.stBurnFailed"));
    EXPECT_THAT(traybotActions().back(), "reject");
    traybotDone();
    EXPECT_THAT(traybotActions().back(), "load") << "the same disc again";
    EXPECT_TRUE(ended.empty());
}

// With two copies, the first writer's late exit after its OK report must not disturb the second
// copy's writer or count as a failure.
TEST_F(ArchiveJobTest, WriterExitAfterItsResultIsIgnored) {
    startJob(request(false, 2));
    plan(1);
    const std::size_t first = lastCallOf(Tool::Kilnwrite);
    writeOk();  // the next copy's kilnwrite is running now
    launcher.endCall(first, 0);
    EXPECT_EQ(launched(Tool::Kilnwrite).size(), 2u);
    writeOk();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].failed, 0);
}

// A source the writer reports as missing ends the job. After the reject, the robot is released
// instead of loading disc 2, one disc counts as failed, and the kept JobInfo row gets result F.
TEST_F(ArchiveJobTest, VanishedSourceEndsTheJobAfterDisposingOfTheDisc) {
    startJob(request(true, 1));
    plan(2);
    traybotDone();
    traybotDone();
    writerSays("Error", "Source", "", "/data/gone.txt");
    EXPECT_TRUE(memoHas("Archive.stSourceLost /data/gone.txt"));
    EXPECT_THAT(traybotActions().back(), "reject");
    traybotDone();
    EXPECT_THAT(traybotActions().back(), "release") << "no new disc can help";
    traybotDone();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_FALSE(ended[0].succeeded);
    EXPECT_EQ(ended[0].failed, 1);
    EXPECT_EQ(keptRows("SELECT Result FROM JobInfo"), (std::vector<Strings>{{"F"}}));
}

// Each BUSY answer is followed by 5 s. The four use actions are the first request plus one after
// each BUSY, while the wait text enters the memo only once.
TEST_F(ArchiveJobTest, BusyUnitIsToldOnceAndAskedAgainUntilItIsFree) {
    startJob(request(true));
    plan(1);
    for (int round = 0; round < 3; ++round) {
        traybotSays("BUSY");
        clock.advance(5s);
    }
    EXPECT_THAT(traybotActions(), ElementsAre("use", "use", "use", "use"));
    const auto keys = memoKeys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "Archive.stAutoloaderWait BUSY"), 1);
    traybotDone();
    EXPECT_THAT(traybotActions().back(), "load");
}

// With the load waiting on a full unit, a confirmed end sends release at once. The later OK for
// the load and a further minute resend nothing.
TEST_F(ArchiveJobTest, EndButtonDuringAnAutoloaderWaitEndsAtOnce) {
    startJob(request(true));
    plan(1);
    traybotDone();        // use
    traybotSays("FULL");  // the load waits
    ui.script("TfrmBurnEndWork", DialogAnswer::Yes);
    job.endButtonClicked();
    EXPECT_THAT(traybotActions().back(), "release");
    traybotSays("OK");
    clock.advance(1min);
    EXPECT_THAT(traybotActions(), ElementsAre("use", "load", "release")) << "no load resent";
    traybotDone();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0].abortRequested);
}

class EndDuringLoad : public ArchiveJobTest, public ::testing::WithParamInterface<bool> {};

// Ended while the robot carries a blank into the drive: the load is awaited, and the
// blank leaves the drive (to the reject bin: the robot cannot put it back) before
// release, so the next job finds the tray empty. An empty input bin leaves nothing.
TEST_P(EndDuringLoad, TheBlankLeavesTheDriveBeforeRelease) {
    const bool binEmpty = GetParam();
    startJob(request(true));
    plan(1);
    traybotDone();      // use
    traybotSays("OK");  // the load is under way
    ui.script("TfrmBurnEndWork", DialogAnswer::Yes);
    job.endButtonClicked();
    // The end is confirmed, but while the load's answer is still pending the robot is sent
    // nothing.
    EXPECT_THAT(traybotActions().back(), "load") << "nothing sent while the robot moves";
    if (binEmpty) {
        traybotSays("NODISC");
    } else {
        traybotSays("DONE");
        EXPECT_THAT(traybotActions().back(), "reject");
        EXPECT_TRUE(memoHas("Archive.stBlankSetAside"));
        traybotDone();
    }
    EXPECT_THAT(traybotActions().back(), "release");
    EXPECT_TRUE(launched(Tool::Kilnwrite).empty()) << "nothing written";
    traybotDone();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0].abortRequested);
    EXPECT_EQ(ended[0].failed, 0);
    // Only the end confirmation was asked, and the blank set aside does not count as a failed
    // disc.
    EXPECT_EQ(ui.asked(), std::vector<std::string>{"TfrmBurnEndWork"});
}

// false answers the load with DONE, so a blank sits in the drive; true answers NODISC, for an
// empty input bin.
INSTANTIATE_TEST_SUITE_P(Cases, EndDuringLoad, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "InputBinEmpty" : "BlankLoaded");
                         });

// A confirmed end during a write lets that copy finish and be unloaded, then releases the robot
// instead of starting the second copy. The finished disc still gets its DiscInfo row.
TEST_F(ArchiveJobTest, EndButtonWhileWritingWaitsForTheDisc) {
    startJob(request(true, 2));
    plan(1);
    traybotDone();
    traybotDone();
    ui.script("TfrmBurnEndWork", DialogAnswer::Yes);
    job.endButtonClicked();
    EXPECT_THAT(traybotActions(), ElementsAre("use", "load"));
    writeOk();
    traybotDone();  // unload
    EXPECT_THAT(traybotActions().back(), "release");
    EXPECT_EQ(keptRows("SELECT count(*) FROM DiscInfo"), (std::vector<Strings>{{"1"}}));
}

struct SilentCase {
    const char* name;
    bool offline;  // else no answer at all
};

class SilentAutoloader : public ArchiveJobTest, public ::testing::WithParamInterface<SilentCase> {};

// An offline answer, or 30 s of silence after planning, asks the autoloader failure question.
// Retry resends initial 250 ms later. When that goes unanswered too, End with its warning
// acknowledged ends the job as failed.
TEST_P(SilentAutoloader, IsAnAutoloaderFailure) {
    startJob(request(true));
    plan(1);
    ui.script("TfrmErrorAutoloaderFail", DialogAnswer::Retry);
    if (GetParam().offline) {
        traybotSays("offline");
    } else {
        clock.advance(30s);
    }
    EXPECT_THAT(ui.asked(), ElementsAre("TfrmErrorAutoloaderFail"));
    EXPECT_TRUE(memoHas("Archive.stDeviceError"));
    clock.advance(250ms);
    EXPECT_THAT(traybotActions().back(), "initial");
    ui.script("TfrmErrorAutoloaderFail", DialogAnswer::End);
    ui.script("TfrmWarnEndWork", DialogAnswer::Ok);
    clock.advance(30s);  // "initial" is not answered either
    ASSERT_EQ(ended.size(), 1u) << "the robot was never claimed: nothing to release";
    EXPECT_FALSE(ended[0].succeeded);
}

INSTANTIATE_TEST_SUITE_P(Cases, SilentAutoloader,
                         ::testing::Values(SilentCase{"Offline", true},
                                           SilentCase{"NoAnswerIn30s", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pass clock starts at the writer's Start, 10 s after planning. 60 s later, 25% gives 3:00,
// and 100% gives 0:00. The counter then shows one finished disc of two, with an end one disc-time
// ahead.
TEST_F(ArchiveJobTest, TimeLeftFollowsThePassAndTheEndFollowsTheDiscs) {
    startJob(request(false, 2));
    plan(1);
    clock.advance(10s);
    writerSays("Start", "label", "Burning");
    clock.advance(60s);
    writerSays("Progress", "25", "Burn");
    EXPECT_EQ(view.timeLeft.back(), "Archive.stTimeLeft 3:00");
    clock.advance(3min);
    writerSays("Progress", "100", "Burn");
    EXPECT_EQ(view.timeLeft.back(), "Archive.stTimeLeft 0:00");
    writerSays("OK");
    EXPECT_EQ(view.timeLeft.back(), "") << "hidden with the gauge";
    EXPECT_EQ(ui.progressValues().back(), std::nullopt);
    // One disc took 250 s from the start of writing: the second should end 250 s on.
    const auto expectedEnd = std::chrono::system_clock::to_time_t(clock.now() + 250s);
    std::tm local{};
    localtime_r(&expectedEnd, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    EXPECT_EQ(view.counters.back(), "Archive.stBSOKCopiesEnd 1 2 " + std::string(text));
}

}  // namespace
}  // namespace lodestack::corvath::testing
