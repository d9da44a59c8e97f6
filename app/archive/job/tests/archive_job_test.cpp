// The archive job's main paths: the order of discs and copies, the planner's file
// count, failed discs written again, the autoloader's answers, disc serials and
// ending by the operator.
#include <gmock/gmock.h>

#include "app/archive/job/tests/job_fixture.h"
#include "platform/fs/file_io.h"

namespace lodestack::corvath::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Strings = std::vector<std::string>;

// The disc list each kilnwrite run was given, by its disc number.
Strings discsWritten(const Strings& kilnwriteParameters) {
    Strings discs;
    for (const auto& parameters : kilnwriteParameters) {
        // Takes the three characters before ".txt" as the disc number, so "...Backup002.txt" gives
        // "002". This depends on plan() naming each list with a three-digit "%03d.txt".
        const auto at = parameters.find(".txt");
        discs.push_back(parameters.substr(at - 3, 3));
    }
    return discs;
}

// A manual drive with two copies writes both copies of a disc before moving to the next disc.
// Three discs and two copies make six writes, each with its own insert prompt.
TEST_F(ArchiveJobTest, TwoCopiesOfThreeDiscsByHandComeInOrderAndEndWithSuccess) {
    auto job3 = request(false, 2);
    job3.noteLines = {"first \"quoted\" line", "second's"};
    startJob(job3);
    // The planner is launched once, at the start, before any of its reports arrive.
    ASSERT_EQ(launched(Tool::Tallyman).size(), 1u);
    EXPECT_THAT(launched(Tool::Tallyman)[0],
                HasSubstr("--caller \"Archive status\" --target \"" + work().string() + "\""));
    plan(3);
    // Six writes, because each of the three planned discs is written twice.
    for (int disc = 0; disc < 6; ++disc) {
        writeOk();
    }

    EXPECT_THAT(discsWritten(launched(Tool::Kilnwrite)),
                ElementsAre("001", "001", "002", "002", "003", "003"));
    EXPECT_THAT(launched(Tool::Kilnwrite)[0],
                HasSubstr("--target \"sim:dvd1\" --endtrayopen true"));
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0].succeeded);
    EXPECT_EQ(ended[0].finished, 6);
    EXPECT_EQ(ended[0].failed, 0);
    EXPECT_EQ(ended[0].discCount, 3);
    // Discs is "1" because the request estimates one disc, not the three planned. DataSize 4 fits
    // the request's 3 MiB plus one byte, counted up to whole megabytes. The note lines are joined
    // with "|" and their quotes are kept as they are.
    EXPECT_EQ(keptRows("SELECT Result, Comments, DiscType, Copies, Discs, DataQty, DataSize, "
                       "JobName FROM JobInfo"),
              (std::vector<Strings>{
                  {"S", "first \"quoted\" line|second's", "DVD", "2", "1", "2", "4", "Backup"}}));
    // Each copy gets its own row, titled by the job id and disc number. The serial is empty
    // because the serial settings are left untouched here.
    const auto title = [&](const char* disc) { return Strings{jobId() + "-" + disc, ""}; };
    EXPECT_EQ(keptRows("SELECT DiscTitle, DiscSerial FROM DiscInfo ORDER BY id"),
              (std::vector<Strings>{title("001"), title("001"), title("002"), title("002"),
                                    title("003"), title("003")}));
    EXPECT_EQ(ui.asked(), Strings(6, "TfrmWarnInsertDisc"));
    EXPECT_TRUE(std::filesystem::is_empty(temp)) << "every file of the job is deleted";
    EXPECT_THAT(logText(), HasSubstr("Job done\u2026"));
    EXPECT_EQ(drives.moves.back(), "open sim:dvd1") << "the tray opens at the end";
}

// With an autoloader, each copy is a load, a write and an unload between one "use" and one
// "release". The job ends only when the release is reported done.
TEST_F(ArchiveJobTest, AutoloaderClaimsLoadsUnloadsAndReleases) {
    startJob(request(true, 2));
    plan(1);
    // Only "use" has been sent, because the load waits until the use is reported done.
    EXPECT_THAT(traybotActions(), ElementsAre("use"));
    EXPECT_THAT(launched(Tool::Traybot)[0],
                ::testing::StartsWith("--caller 0x00001234 --autoloader ROBOT1 --action use"));
    traybotDone();  // use
    traybotDone();  // load
    writeOk();
    traybotDone();  // unload
    traybotDone();  // load
    writeOk();
    EXPECT_TRUE(ended.empty());
    traybotDone();  // unload
    EXPECT_TRUE(ended.empty()) << "the job waits for release";
    traybotDone();  // release

    EXPECT_THAT(traybotActions(),
                ElementsAre("use", "load", "unload", "load", "unload", "release"));
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0].succeeded);
    // Two copies leave two DiscInfo rows.
    EXPECT_EQ(keptRows("SELECT count(*) FROM DiscInfo"), (std::vector<Strings>{{"2"}}));
}

// An error while the writer reports "Verifying" rejects the disc through the autoloader, and then
// a new blank is loaded for the same disc.
TEST_F(ArchiveJobTest, FailedVerificationRejectsTheDiscAndWritesTheSameDiscAgain) {
    auto verified = request(true, 1);
    verified.verify = true;
    startJob(verified);
    // The recorder log placed here must be gone at the end, while a copy named with the
    // "StarBurn-" prefix is kept.
    ASSERT_TRUE(fs::writeFileAtomically(log / "StarBurn.txt", "recorder log"));
    plan(1);
    traybotDone();  // use
    traybotDone();  // load
    writerSays("Start", "label", "Burning");
    writerSays("Start", "label", "Verifying");
    writerSays("Error", "System");
    EXPECT_THAT(traybotActions().back(), "reject");
    EXPECT_TRUE(memoHas("Archive.stVerifyFailed"));
    traybotDone();  // reject
    EXPECT_THAT(traybotActions().back(), "load") << "a new blank for the same disc";
    traybotDone();
    EXPECT_THAT(discsWritten(launched(Tool::Kilnwrite)), ElementsAre("001", "001"));
    writeOk();
    traybotDone();  // unload
    traybotDone();  // release

    ASSERT_EQ(ended.size(), 1u);
    // The job still succeeds: the failed write is counted, and the rewrite finishes the disc.
    EXPECT_EQ(ended[0].failed, 1);
    EXPECT_EQ(ended[0].finished, 1);
    EXPECT_TRUE(ended[0].succeeded);
    EXPECT_THAT(logText(), HasSubstr("Failure disc rejected by autoloader."));
    EXPECT_FALSE(std::filesystem::exists(log / "StarBurn.txt"));
    bool kept = false;
    for (const auto& entry : std::filesystem::directory_iterator(log)) {
        kept |= entry.path().filename().string().starts_with("StarBurn-");
    }
    EXPECT_TRUE(kept) << "the recorder log of a failed write is kept";
}

// screenCount is the file count passed in the request, goesOn says whether writing starts, and
// planned is the planner's own count shown in the mismatch memo.
struct FileCountCase {
    const char* name;
    std::vector<std::string> files;
    int screenCount;
    bool goesOn;
    int planned;  // as the planner's reports count
};

class PlannedFileCount : public ArchiveJobTest,
                         public ::testing::WithParamInterface<FileCountCase> {};

TEST_P(PlannedFileCount, SplitFileCountsOnceAndAMismatchEndsTheJob) {
    const auto& c = GetParam();
    startJob(request(false, 1, c.screenCount));
    // Names containing ".0" are treated as split segments. They are created in the work folder and
    // reported with "Split" before "File".
    plan(1, c.files);
    EXPECT_EQ(launched(Tool::Kilnwrite).size(), c.goesOn ? 1u : 0u);
    if (c.goesOn) {
        return;
    }
    EXPECT_THAT(ui.asked(), ElementsAre("TfrmCheckFile"));
    // The memo carries the planned count first and the requested count second, for example "2 4"
    // in the second case.
    EXPECT_TRUE(memoHas("Archive.stFileCountDiffers " + std::to_string(c.planned) + " " +
                        std::to_string(c.screenCount)));
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_FALSE(ended[0].succeeded);
    EXPECT_EQ(keptRows("SELECT Result FROM JobInfo"), (std::vector<Strings>{{"F"}}));
    // The mismatch stops the job before any tray is opened.
    EXPECT_TRUE(drives.moves.empty()) << "no tray opens after a stopped check";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlannedFileCount,
    ::testing::Values(FileCountCase{"ThreeSegmentsAndAFile",
                                    {"big.iso.001", "big.iso.002", "big.iso.003.end", "b"},
                                    2,
                                    true,
                                    2},
                      FileCountCase{"SegmentsCountedOneByOne",
                                    {"big.iso.001", "big.iso.002", "big.iso.003.end", "b"},
                                    4,
                                    false,
                                    2},
                      FileCountCase{"WholeFilesOnly", {"a", "b", "c"}, 3, true, 3},
                      FileCountCase{"FewerPlannedThanCounted", {"a"}, 2, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// afterLoad chooses whether the error follows the load or the unload of the first disc.
struct Error042Case {
    const char* name;
    bool afterLoad;
};

class Error042 : public ArchiveJobTest, public ::testing::WithParamInterface<Error042Case> {};

TEST_P(Error042, AfterALoadTheDiscIsWrittenAfterAnUnloadTheFailureDialogOpens) {
    startJob(request(true));
    plan(1);
    traybotDone();  // use
    // In the unload case, the first disc is loaded and written first, so the command being awaited
    // is the unload.
    if (!GetParam().afterLoad) {
        traybotDone();  // load
        writeOk();
    }
    traybotSays("OK");
    traybotSays("ERROR 042: Failed to close RW drive tray");
    // After a load, the error is passed over and the disc is written. After an unload, the failure
    // dialog opens and the memo gets a device error.
    if (GetParam().afterLoad) {
        EXPECT_EQ(launched(Tool::Kilnwrite).size(), 1u);
        EXPECT_TRUE(ui.asked().empty());
    } else {
        EXPECT_THAT(ui.asked(), ::testing::Contains("TfrmErrorAutoloaderFail"));
        EXPECT_TRUE(memoHas("Archive.stDeviceError"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Error042,
                         ::testing::Values(Error042Case{"Load", true},
                                           Error042Case{"Unload", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A disc already sitting in the drive is rejected from CD1 to NG1 as a second command, and then
// the load is sent again.
TEST_F(ArchiveJobTest, DiscInTheDriveIsRejectedAndTheLoadRepeated) {
    startJob(request(true));
    plan(1);
    traybotDone();  // use
    // The load command is saved so its report can be replayed after the reject has been sent.
    const std::string load = commands.primary();
    traybotSays("OK");
    traybotSays("TRAYDISC");
    ASSERT_TRUE(commands.awaitingSecondary());
    EXPECT_THAT(commands.secondary(), HasSubstr("--action reject --from CD1 --to NG1"));
    // This report echoes the load, not the awaited reject, so routeReport drops it and nothing is
    // written.
    traybotSays("DONE", load);  // late report of the load: not the awaited command
    EXPECT_TRUE(launched(Tool::Kilnwrite).empty());
    traybotDone();  // the reject
    EXPECT_THAT(traybotActions(), ElementsAre("use", "load", "reject", "load"));
    EXPECT_FALSE(commands.awaitingSecondary());
    traybotDone();
    EXPECT_EQ(launched(Tool::Kilnwrite).size(), 1u);
}

// Answering End in the failure dialog and confirming with Ok sends a release. The job ends as
// aborted, with Result "F", only after the release is reported done.
TEST_F(ArchiveJobTest, EndingFromTheFailureDialogReleasesTheRobot) {
    startJob(request(true));
    plan(1);
    traybotDone();  // use
    ui.script("TfrmErrorAutoloaderFail", DialogAnswer::End);
    ui.script("TfrmWarnEndWork", DialogAnswer::Ok);
    traybotSays("OK");
    traybotSays("ERROR 001: Motor failure");
    EXPECT_THAT(traybotActions().back(), "release");
    EXPECT_TRUE(ended.empty());
    traybotDone();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0].abortRequested);
    EXPECT_EQ(keptRows("SELECT Result FROM JobInfo"), (std::vector<Strings>{{"F"}}));
    EXPECT_THAT(logText(), HasSubstr("Job aborted..."));
}

// Retry sends "initial" after exactly 250 ms: at 249 ms the last action is still the load. Once
// "initial" is done, the interrupted load is sent again.
TEST_F(ArchiveJobTest, RetryInTheFailureDialogSendsInitialAfterAQuarterSecond) {
    startJob(request(true));
    plan(1);
    traybotDone();  // use
    ui.script("TfrmErrorAutoloaderFail", DialogAnswer::Retry);
    traybotSays("OK");
    traybotSays("ERROR 001: Motor failure");
    clock.advance(std::chrono::milliseconds(249));
    EXPECT_THAT(traybotActions().back(), "load");
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_THAT(traybotActions().back(), "initial");
    traybotDone();  // initial: the interrupted load is sent again
    EXPECT_THAT(traybotActions().back(), "load");
}

// The expected serials "AB007X" and "AB008X" show the prefix, a three-digit number and the suffix.
// The number stays at 7 after "use" and moves to 8 once a load is done.
TEST_F(ArchiveJobTest, SerialIsComputedPerDiscAndAdvancedAfterTheLoad) {
    serials.settings = OtherSettings{true, "AB", "X", 3, 7};
    startJob(request(true, 2));
    plan(1);
    traybotDone();  // use
    EXPECT_EQ(serials.settings.startValue, 7);
    traybotDone();  // load
    EXPECT_EQ(serials.settings.startValue, 8);
    writeOk();
    traybotDone();  // unload
    traybotDone();  // load
    writeOk();
    traybotDone();
    traybotDone();
    EXPECT_EQ(keptRows("SELECT DiscSerial FROM DiscInfo ORDER BY id"),
              (std::vector<Strings>{{"AB007X"}, {"AB008X"}}));
}

// Without an autoloader, the serial advances when the writer reports "Burning". The number after
// 999 with three digits is 1, while the disc keeps 999.
TEST_F(ArchiveJobTest, ManualSerialAdvancesWhenWritingStarts) {
    serials.settings = OtherSettings{true, "", "", 3, 999};
    startJob(request(false));
    plan(1);
    EXPECT_EQ(serials.settings.startValue, 999);
    writerSays("Start", "label", "Burning");
    EXPECT_EQ(serials.settings.startValue, 1);
    writerSays("OK");
    EXPECT_EQ(keptRows("SELECT DiscSerial FROM DiscInfo"), (std::vector<Strings>{{"999"}}));
}

// Pressing End and answering Yes while planning still lets the first disc be written. The job then
// ends without success, even though two discs were planned.
TEST_F(ArchiveJobTest, EndPressedWhilePlanningWritesTheFirstDiscThenEnds) {
    startJob(request(false, 2));
    ui.script("TfrmBurnEndWork", DialogAnswer::Yes);
    job.endButtonClicked();
    EXPECT_TRUE(memoHas("Archive.stCanceling"));
    // The end button is disabled while the job cancels, and re-enabled when the job ends.
    EXPECT_EQ(view.endButton.back(), false);
    plan(2);
    writeOk();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(launched(Tool::Kilnwrite).size(), 1u);
    EXPECT_FALSE(ended[0].succeeded);
    EXPECT_EQ(ended[0].finished, 1);
    EXPECT_EQ(keptRows("SELECT count(*) FROM DiscInfo"), (std::vector<Strings>{{"1"}}));
    EXPECT_EQ(view.endButton.back(), true) << "enabled again for the next job";
}

// Answering No leaves the job running as though End had never been pressed.
TEST_F(ArchiveJobTest, EndButtonAnsweredNoChangesNothing) {
    startJob(request(false));
    ui.script("TfrmBurnEndWork", DialogAnswer::No);
    job.endButtonClicked();
    plan(1);
    writeOk();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0].succeeded);
    EXPECT_FALSE(ended[0].abortRequested);
}

// Only an arrival in the chosen drive closes the insert prompt, and only once. An arrival in
// another drive, or a second one, closes nothing.
TEST_F(ArchiveJobTest, MediaArrivalInTheChosenDriveClosesTheInsertPrompt) {
    startJob(request(false));
    std::vector<std::string> arrivals{"sim:other", "sim:dvd1", "sim:dvd1"};
    ui.whileOpen = [&](std::string_view dialog) {
        if (dialog == "TfrmWarnInsertDisc") {
            for (const auto& drive : arrivals) {
                job.mediaArrived(drive);
            }
        }
    };
    plan(1);
    EXPECT_EQ(view.closedDialogs, Strings{"TfrmWarnInsertDisc"}) << "once, for the chosen drive";
    // Only the tray opening for the prompt is recorded, with no closing after the arrival, unlike
    // an Ok answer in the next test.
    EXPECT_THAT(drives.moves, ElementsAre("open sim:dvd1")) << "no tray closing after an arrival";
    EXPECT_FALSE(view.watching);
    EXPECT_EQ(launched(Tool::Kilnwrite).size(), 1u);
    job.mediaArrived("sim:dvd1");  // no prompt open any more
    EXPECT_EQ(view.closedDialogs.size(), 1u);
}

// Cancelling the insert prompt asks whether to end the work. Cancelling that question shows the
// prompt again, and Ok on it closes the tray before writing.
TEST_F(ArchiveJobTest, CancelledInsertPromptAsksAndShowsThePromptAgain) {
    startJob(request(false));
    ui.script("TfrmWarnInsertDisc", DialogAnswer::Cancel);
    ui.script("TfrmWarnEndWork", DialogAnswer::Cancel);
    ui.script("TfrmWarnInsertDisc", DialogAnswer::Ok);
    plan(1);
    EXPECT_THAT(ui.asked(),
                ElementsAre("TfrmWarnInsertDisc", "TfrmWarnEndWork", "TfrmWarnInsertDisc"));
    EXPECT_THAT(drives.moves, ElementsAre("open sim:dvd1", "close sim:dvd1"));
    EXPECT_EQ(launched(Tool::Kilnwrite).size(), 1u);
}

// NODISC with Retry sends the load again. With Cancel, and the end confirmed, it sends the
// release.
TEST_F(ArchiveJobTest, NoBlankInTheInputBinAsksForRetryOrTheEnd) {
    startJob(request(true));
    plan(1);
    traybotDone();  // use
    ui.script("TfrmErrorAutoloaderNoDisc", DialogAnswer::Retry);
    traybotSays("OK");
    traybotSays("NODISC");
    EXPECT_THAT(traybotActions().back(), "load");
    ui.script("TfrmErrorAutoloaderNoDisc", DialogAnswer::Cancel);
    ui.script("TfrmWarnEndWork", DialogAnswer::Ok);
    traybotSays("OK");
    traybotSays("NODISC");
    EXPECT_THAT(traybotActions(), ElementsAre("use", "load", "load", "release"));
    EXPECT_THAT(logText(), HasSubstr("Empty disc on autoloader."));
}

// Each "No disc" error reseats the disc up to three times. Each reseat opens and closes the tray
// (six moves) and launches the writer again (four launches). A fourth error unloads the disc and
// loads a new one without ending the job.
TEST_F(ArchiveJobTest, NoDiscInTheDriveIsReseatedThreeTimesThenLoadedAnew) {
    startJob(request(true));
    plan(1);
    traybotDone();
    traybotDone();
    for (int reseat = 0; reseat < 3; ++reseat) {
        writerSays("Error", "No disc");
    }
    EXPECT_EQ(launched(Tool::Kilnwrite).size(), 4u);
    EXPECT_EQ(drives.moves.size(), 6u);
    writerSays("Error", "No disc");
    EXPECT_TRUE(memoHas("Archive.stUnLoadDisc"));
    EXPECT_THAT(traybotActions().back(), "load");
    EXPECT_EQ(ended.size(), 0u);
}

// A device whose medium changes from disc to disc (image files) names the target of
// every copy; a copy it cannot take ends the job with its reason.
TEST_F(ArchiveJobTest, WriterTargetNamesEveryCopyAndARefusalEndsTheJob) {
    // The callback is asked for each copy's target. Its third call fails with the given reason.
    Strings asked;
    job.setWriterTarget([&](const std::string& title, int copy) -> Result<std::string> {
        asked.push_back(title + " copy " + std::to_string(copy));
        if (asked.size() == 3) {
            return makeError("/images/taken.img exists already");
        }
        return "stdio:/images/" + title + "-" + std::to_string(copy) + ".img";
    });
    startJob(request(false, 2));
    plan(2);
    writeOk();
    writeOk();
    clock.advance(std::chrono::milliseconds(0));

    // The refusal comes for disc 002 copy 1, so only two writes are launched and two copies are
    // counted as finished.
    EXPECT_THAT(asked, ElementsAre(jobId() + "-001 copy 1", jobId() + "-001 copy 2",
                                   jobId() + "-002 copy 1"));
    ASSERT_EQ(launched(Tool::Kilnwrite).size(), 2u);
    EXPECT_THAT(launched(Tool::Kilnwrite)[1],
                HasSubstr("--target \"stdio:/images/" + jobId() + "-001-2.img\""));
    EXPECT_TRUE(memoHas("/images/taken.img exists already"));
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_FALSE(ended[0].succeeded);
    EXPECT_EQ(ended[0].finished, 2);
}

}  // namespace
}  // namespace lodestack::corvath::testing
