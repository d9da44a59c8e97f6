// The restore driver on scripted reports and answers: both modes, hand-fed and
// autoloader discs, every way a disc or a tool can fail, and the waits that must
// end on their own.
#include "app/restore/job/restore_job.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "app/core/tests/support/fake_tool_launcher.h"
#include "app/core/tests/support/scripted_job_ui.h"
#include "tests/support/files.h"

namespace lodestack::corvath {
namespace {

using namespace std::chrono_literals;
using A = DialogAnswer;

constexpr const char* kDrive = "sim:dvd1";
constexpr const char* kJob = "20240131235959-Tax papers";
// The index path as unspool reports it: the drive, ":/", then the job's database name.
const std::string kIndex = std::string(kDrive) + ":/" + kJob + ".db";

// Disc title of the job, e.g. 2 gives "20240131235959-Tax papers-002".
std::string title(int disc) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "-%03d", disc);
    return kJob + std::string(suffix);
}

// Each key shows itself; those that carry a cause or how a program ended show it too.
std::string keyText(std::string_view key) {
    // Keys without a format come back as they are, so memo lines can be matched on the key name
    // alone.
    static const std::map<std::string, std::string, std::less<>> kFormats{
        {"Restore.stErrCause", "Cause %s"},
        {"Restore.stCopyErrorCause", "%s failed: %s"},
        {"Restore.stToolStopped", "Stopped %s"},
        {"Restore.stToolFailedCheck", "Failed check %s"},
        {"Restore.stToolNotStarted", "Not started %s"},
        {"Restore.stBySignal", "by signal %s"},
        {"Restore.stByExitStatus", "with status %s"},
    };
    const auto found = kFormats.find(key);
    return found != kFormats.end() ? found->second : std::string(key);
}

class ScriptedRestoreUi : public RestoreUi {
public:
    ScriptedJobUi script;
    // Runs while the named dialog is up, before its scripted answer.
    std::function<void(std::string_view)> whileAsking;
    // Counts prompts that the job closed because a disc arrived.
    int acceptedByArrival = 0;

    DialogAnswer ask(std::string_view dialog, const std::vector<std::string>& arguments) override {
        if (whileAsking) {
            whileAsking(dialog);
        }
        // More than 50 prompts means the job is looping on prompts.
        if (script.asked().size() > 50) {
            ADD_FAILURE() << "the job keeps asking: " << dialog;
            return DialogAnswer::Yes;  // ends every prompt loop
        }
        return script.ask(dialog, arguments);
    }
    void memo(const std::string& line) override { script.memo(line); }
    void status(const std::string& text) override { script.status(text); }
    void progress(std::optional<int> percent) override { script.progress(percent); }
    void acceptOpenPrompt() override { ++acceptedByArrival; }
};

// Keeps the media arrival callback so that tests can fire it, and records every running-state
// change in order.
struct FakeHost : RestoreHost {
    int resultsShown = 0;
    std::vector<bool> states;
    MediaArrivalCallback arrival;
    bus::Handle windowHandle() const override { return 0x2A; }
    std::string windowCaption() const override { return "Lodestack"; }
    void showResultLater() override { ++resultsShown; }
    void setMediaArrivalCallback(MediaArrivalCallback callback) override {
        arrival = std::move(callback);
    }
    void clearMediaArrivalCallback() override { arrival = nullptr; }
    void jobStateChanged(bool running) override { states.push_back(running); }
};

// open() returns opens; each status is recorded as one line.
struct FakeDiscList : DiscListWindow {
    bool opens = true;
    int opened = 0;
    int closed = 0;
    std::vector<std::string> statuses;  // "<number> <title> <status>"
    bool open() override {
        ++opened;
        return opens;
    }
    void sendStatus(int number, const std::string& disc, const std::string& status) override {
        statuses.push_back(std::to_string(number) + " " + disc + " " + status);
    }
    void close() override { ++closed; }
};

// Every drive is optical and holds a medium; each tray call is recorded before fails makes it
// fail, and locking always fails.
struct FakeDrives : drives::DriveOps {
    bool fails = false;
    std::vector<std::string> trays;  // "open", "close"
    std::vector<drives::OpticalDrive> list() override { return {}; }
    bool isOpticalDrive(std::string_view) override { return true; }
    bool mediumPresent(std::string_view) override { return true; }
    Result<void> openTray(std::string_view) override { return tray("open"); }
    Result<void> closeTray(std::string_view) override { return tray("close"); }
    Result<std::unique_ptr<drives::MediumLock>> lockMedium(std::string_view) override {
        return makeError("not here");
    }
    Result<void> tray(const char* what) {
        trays.emplace_back(what);
        return fails ? Result<void>(makeError("no such drive")) : Result<void>();
    }
};

// Every request is recorded; a retry succeeds and counts as a file unless its source path is
// listed in failing.
struct ScriptedRetry : RetryRunner {
    std::vector<std::string> failing;  // source paths whose retry fails
    std::vector<RetryRequest> requests;
    RetryResult run(const RetryRequest& request) override {
        requests.push_back(request);
        RetryResult result;
        result.succeeded =
            std::find(failing.begin(), failing.end(), request.record.sourcePath) == failing.end();
        result.countedAsFile = result.succeeded;
        return result;
    }
};

class RestoreJobTest : public ::testing::Test {
protected:
    RestoreJobTest() {
        options.temporaryFolder = std::filesystem::path(std::getenv("LODESTACK_HOME"));
        device.drive = kDrive;
        device.name = "Virtual drive";
    }

    void useAutoloader() {
        device.isAutoloader = true;
        device.robotId = "20240101000000";
    }

    bool start(RestoreMode mode) {
        options.mode = mode;
        return job.start(options, device);
    }

    // Sends a report as if from Unspool.exe; the item comes third, so tool("Label", "100", t) has
    // item Label and key "100". The job must answer 1.
    void tool(const std::string& item, const std::string& key = "", const std::string& value = "",
              const std::string& value2 = "") {
        EXPECT_EQ(job.receive(bus::copyData({"Unspool.exe", key, item, value, value2})), 1);
    }
    // Answers the robot command the job is waiting for with the given result.
    void robot(const std::string& result) {
        job.receive(bus::copyData({job.commands().awaited(), result}));
    }

    // A whole disc of an index-mode job read in its first (copy) run.
    void firstIndexDisc(int disc, int discs) {
        // Label, index, the job's disc count and the copy total arrive before Start; one File of 4
        // files then completes the disc.
        tool("Label", "100", title(disc));
        tool("Database", "2024-01-31 23:59:59", kIndex);
        tool("Disc", std::to_string(discs), kJob);
        tool("QtySize", "12", "300");
        tool("Start");
        tool("File", "4", "1000");
        tool("End");
    }

    // Counts Unspool launches, both check and copy runs.
    std::size_t unspoolRuns() const {
        return std::count_if(launcher.calls().begin(), launcher.calls().end(),
                             [](const auto& call) { return call.tool == Tool::Unspool; });
    }
    const std::string& lastParameters() const { return launcher.calls().back().parameters; }
    // The part of the awaited robot command from "--action" on.
    std::string lastAction() const {
        const auto& command = job.commands().awaited();
        return command.substr(command.find("--action"));
    }
    const std::vector<std::string>& asked() const { return ui.script.asked(); }
    // Memo lines carry a prefix followed by two spaces, so matching the end finds the text itself.
    bool memoHas(const std::string& text) const {
        for (const auto& line : ui.script.memoLines()) {
            if (line.ends_with("  " + text)) {
                return true;
            }
        }
        return false;
    }
    bool logged(const std::string& part) const {
        return std::any_of(logLines.begin(), logLines.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        });
    }

    RestoreJobOptions options;
    TDeviceInfo device;
    ScriptedRestoreUi ui;
    FakeToolLauncher launcher;
    ManualJobClock clock;
    FakeDrives drives;
    FakeHost host;
    FakeDiscList discList;
    ScriptedRetry retry;
    std::vector<std::string> logLines;
    RestoreJob job{RestorePorts{ui, launcher, clock, drives, host, discList, retry, keyText,
                                [this](const std::string& line) { logLines.push_back(line); }}};
};

TEST_F(RestoreJobTest, IndexModeTakesTheIndexFromTheFirstDiscAndAsksForThePendingOnes) {
    ui.script.script("TfrmDetectIndexInsert", A::Ok);
    ui.script.script("TfrmIndexInsertDisc", A::Continue);
    ui.script.script("TfrmIndexInsertDisc", A::Continue);
    ASSERT_TRUE(start(RestoreMode::OldPath));
    const auto workFolder = job.summary().options.temporaryFolder;
    EXPECT_EQ(workFolder.parent_path(), options.temporaryFolder) << "a folder of its own";
    // The first run reads the description file the job wrote into its own work folder and targets
    // the drive.
    EXPECT_EQ(lastParameters(), "--caller \"Lodestack\" --source \"" +
                                    (workFolder / "Restore.txt").string() +
                                    "\" --target \"sim:dvd1\"");
    EXPECT_TRUE(std::filesystem::exists(workFolder / "Restore.txt"));

    // The first disc read, disc 2, supplies the index: all three discs are listed, and disc 2
    // finishes.
    firstIndexDisc(2, 3);  // the operator starts with disc 2
    EXPECT_TRUE(memoHas("Restore.stStartRestore"));
    EXPECT_EQ(job.summary().pendingDiscs, (std::vector<std::string>{title(1), title(3)}));
    EXPECT_EQ(discList.statuses,
              (std::vector<std::string>{"1 " + title(1) + " ", "2 " + title(2) + " ",
                                        "3 " + title(3) + " ", "2 " + title(2) + " Finish"}));
    EXPECT_EQ(asked().back(), "TfrmIndexInsertDisc");
    // The next run only checks which disc is inserted, against the index.
    EXPECT_NE(lastParameters().find("--checkdisc --database \"" + kIndex + "\""),
              std::string::npos);

    // Each pending disc is recognised by a check run ending in CheckEnd, then copied by a run
    // without --checkdisc.
    for (int disc : {1, 3}) {
        tool("Label", "100", title(disc));
        tool("CheckEnd");
        EXPECT_EQ(lastParameters().find("--checkdisc"), std::string::npos) << "a copy run";
        tool("Start");
        tool("File", "4", "1000");
        tool("End");
    }
    EXPECT_EQ(job.summary().discsRestored, 3);
    // Three discs of 4 files each.
    EXPECT_EQ(job.summary().filesRestored, 12);
    EXPECT_EQ(host.resultsShown, 1);
    EXPECT_TRUE(memoHas("Restore.stRestoreEnd"));
    EXPECT_EQ(discList.closed, 1);
    // The three scripted prompts only: the job ended once the last pending disc ended.
    EXPECT_EQ(asked().size(), 3u) << "finished the moment the last pending disc ended";

    job.finish();
    // finish() removes the work folder and reports the job as no longer running.
    EXPECT_FALSE(std::filesystem::exists(workFolder));
    EXPECT_EQ(host.states, (std::vector<bool>{true, false}));
}

TEST_F(RestoreJobTest, DiscErrorsCountPromptByOutcomeAndSayTheirCause) {
    struct Case {
        const char* error;
        const char* memo;
        const char* prompt;
        int failed;
        bool labelled = true;
    };
    // Per error word: the memo key, the prompt that follows, and whether the disc counts as
    // failed; "No disc" fails no disc.
    const Case cases[] = {
        {"Database unsuited", "Restore.stErrIndexFile", "TfrmIndexNoIndex", 1},
        {"No index", "Restore.stErrNoDiscIndex", "TfrmIndexNoIndex", 1},
        {"blank", "Restore.stErrRecognizeDisc", "TfrmIndexNoReadDisc", 1, false},
        {"No label", "Restore.stErrRecognizeDisc", "TfrmIndexNoReadDisc", 1, false},
        {"No disc", "Restore.stErrNoDisc", "TfrmIndexPutDisc", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // finish() and a fresh script reset the job between cases.
        job.finish();
        ui.script = ScriptedJobUi{};
        ui.script.script("TfrmDetectIndexInsert", A::Ok);
        ui.script.script("TfrmIndexInsertDisc", A::Continue);
        ui.script.script(c.prompt, A::End);
        ui.script.script("TfrmSureEndWork", A::Yes);
        ASSERT_TRUE(start(RestoreMode::OldPath));
        firstIndexDisc(1, 2);
        if (c.labelled) {
            tool("Label", "100", title(2));
        }
        tool("Error", "", c.error, "the cause");
        EXPECT_TRUE(memoHas(c.memo));
        EXPECT_TRUE(memoHas("Cause the cause"));
        EXPECT_TRUE(logged("the cause"));
        // The End answer brings the end confirmation last, so the outcome's prompt is the one
        // before it.
        EXPECT_EQ(asked()[asked().size() - 2], c.prompt);
        EXPECT_EQ(job.summary().discsFailed, c.failed);
        // A disc without a label is not named after the disc before it.
        const std::vector<TFailedDisc> failedDiscs(
            c.failed, TFailedDisc{c.labelled ? title(2) : "", "the cause"});
        EXPECT_EQ(job.summary().failedDiscs, failedDiscs);
        EXPECT_EQ(job.summary().pendingDiscs, std::vector<std::string>{title(2)});
        // Answering End and confirming it requests the abort.
        EXPECT_TRUE(job.abortRequested());
    }
}

TEST_F(RestoreJobTest, AFailedCopyKeepsAndShowsTheCauseThatFollowsIt) {
    ui.script.setFallback(A::Continue);
    ASSERT_TRUE(start(RestoreMode::SpecialPath));
    tool("Label", "5", "Photos");
    tool("ChkEnd", "2", "10");
    // No copy error has come before this cause, so it attaches to nothing.
    tool("Cause", "", "before any failed copy");  // belongs to nothing: left alone
    tool("Start");
    tool("CopyError", "10", "sim:dvd1:/home/a.txt", "/dest/home/a.txt");
    // A Cause report belongs to the copy error just before it; a copy error that no cause follows
    // keeps an empty one.
    tool("Cause", "", "the disc could not be read");
    tool("CopyError", "20", "sim:dvd1:/home/b.txt", "/dest/home/b.txt");  // an older unspool
    tool("End");
    const auto& errors = job.summary().copyErrors;
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].cause, "the disc could not be read");
    EXPECT_EQ(errors[1].cause, "");
    EXPECT_TRUE(memoHas("home/a.txt failed: the disc could not be read"));
    EXPECT_EQ(asked().back(), "TfrmIndexCopyError");
}

TEST_F(RestoreJobTest, IndexModeWithoutAnIndexYetAsksForAnotherDiscEvenWithAnAutoloader) {
    useAutoloader();
    ui.script.script("TfrmDetectIndexInsert", A::Ok);
    ui.script.script("TfrmDetectIndexFound", A::Retry);
    ASSERT_TRUE(start(RestoreMode::OldPath));
    // The first DONE answers the claim of the robot, the second the load into the drive.
    robot("DONE");  // use
    robot("DONE");  // load
    tool("Label", "100", "Holiday-001");
    tool("Error", "", "No index");
    // A disc without an index is sent to the reject bin, and the job then loads the next one.
    EXPECT_EQ(lastAction(), "--action reject --from CD1 --to NG1");
    robot("DONE");
    EXPECT_EQ(asked().back(), "TfrmDetectIndexFound");
    EXPECT_EQ(lastAction(), "--action load --from IN1 --to CD1");
    EXPECT_EQ(job.summary().discsFailed, 1);
}

// Disc 1 fails a file, disc 2 is clean, then disc 1 comes back: only the failed file is retried,
// and no new copy run starts.
TEST_F(RestoreJobTest, ReturningDiscRetriesOnlyItsFailedFiles) {
    ui.script.script("TfrmDetectIndexInsert", A::Ok);
    ui.script.setFallback(A::Continue);
    ASSERT_TRUE(start(RestoreMode::OldPath));
    tool("Label", "100", title(1));
    tool("Database", "2024-01-31 23:59:59", kIndex);
    tool("Disc", "2", kJob);
    tool("Start");
    tool("CopyError", "10", "sim:dvd1:/home/a.txt", "/home/a.txt");
    tool("End");
    EXPECT_EQ(job.summary().discsFailed, 1);
    EXPECT_EQ(asked().back(), "TfrmIndexCopyError");

    tool("Label", "100", title(2));
    tool("CheckEnd");
    tool("Start");
    tool("End");
    // The result waits while a copy error is left.
    EXPECT_EQ(host.resultsShown, 0) << "a copy error is left";
    const auto runs = unspoolRuns();

    tool("Label", "100", title(1));  // disc 1 comes back
    tool("CheckEnd");
    EXPECT_EQ(unspoolRuns(), runs) << "no copy run for a disc no longer pending";
    ASSERT_EQ(retry.requests.size(), 1u);
    EXPECT_EQ(retry.requests[0].record.sourcePath, "sim:dvd1:/home/a.txt");
    EXPECT_TRUE(job.summary().copyErrors.empty());
    EXPECT_EQ(job.summary().discsRestored, 2);
    EXPECT_EQ(host.resultsShown, 1);
}

TEST_F(RestoreJobTest, ProvenFilesOfDiscsWithChecksumsAddUp) {
    ui.script.setFallback(A::Continue);
    ASSERT_TRUE(start(RestoreMode::SpecialPath));
    // A disc written before checksums, then two that carry them.
    for (const char* verified : {"", "3", "4"}) {
        tool("Label", "5", std::string("Disc") + verified);
        tool("ChkEnd", "4", "400");
        tool("Start");
        if (*verified != '\0') {
            tool("Verified", verified);
        }
        tool("File", "4", "400");
        tool("End");
        if (*verified == '\0') {
            EXPECT_FALSE(job.summary().filesVerified) << "an older disc reports as before";
        }
    }
    EXPECT_EQ(job.summary().filesVerified, 7);
    EXPECT_EQ(job.summary().filesRestored, 12);
    EXPECT_TRUE(memoHas("Restore.stVerifiedFiles"));
    // The log names the count of the disc just read, not the total.
    EXPECT_TRUE(logged("Verified files: 4"));
}

// A returning disc is recognised by label, file count and size matching those of the disc that
// failed: 3/300 is retried, while 3/301 and 4/300 are copied as another disc.
TEST_F(RestoreJobTest, PathModeRecognisesAReturningDiscByTitleCountAndSize) {
    struct Case {
        const char* count;
        const char* size;
        bool retried;
    };
    for (const Case& c :
         {Case{"3", "300", true}, Case{"3", "301", false}, Case{"4", "300", false}}) {
        SCOPED_TRACE(std::string(c.count) + "/" + c.size);
        job.finish();
        ui.script = ScriptedJobUi{};
        retry.requests.clear();
        ui.script.setFallback(A::Continue);
        ASSERT_TRUE(start(RestoreMode::SpecialPath));
        EXPECT_NE(lastParameters().find("--checkdisc"), std::string::npos);
        tool("Label", "5", "Photos");
        tool("ChkEnd", "3", "300");
        tool("Start");
        tool("CopyError", "10", "sim:dvd1:/a.txt", "/dest/Photos/a.txt");
        tool("File", "2", "290");
        tool("End");
        EXPECT_EQ(asked().back(), "TfrmIndexCopyError");
        ASSERT_EQ(job.summary().copyErrors.size(), 1u);
        // The copy error keeps the disc size from ChkEnd, the value later compared.
        EXPECT_EQ(job.summary().copyErrors[0].discSize, 300);

        const auto runs = unspoolRuns();
        tool("Label", "5", "Photos");
        tool("ChkEnd", c.count, c.size);
        EXPECT_EQ(retry.requests.size(), c.retried ? 1u : 0u);
        // A recognised disc ends at once and the next one is checked; another disc is copied.
        EXPECT_EQ(unspoolRuns(), runs + 1);
        EXPECT_EQ(lastParameters().find("--checkdisc") != std::string::npos, c.retried);
        if (c.retried) {
            EXPECT_EQ(job.summary().discsRestored, 1);
            EXPECT_EQ(asked().back(), "TfrmInsertOtherDisc");
        }
    }
}

// An empty input bin leads to a refill prompt in both modes; Continue loads again, and Stop ends
// the job with a release.
TEST_F(RestoreJobTest, NoDiscInTheInputBinAsksForARefillInEachMode) {
    useAutoloader();
    struct Case {
        RestoreMode mode;
        const char* refill;
    };
    for (const Case& c : {Case{RestoreMode::OldPath, "TfrmIndexPutDisc"},
                          Case{RestoreMode::SpecialPath, "TfrmDetectNoSource"}}) {
        SCOPED_TRACE(c.refill);
        job.finish();
        ui.script = ScriptedJobUi{};
        ui.script.script("TfrmDetectIndexInsert", A::Ok);
        ui.script.script(c.refill, A::Continue);
        ui.script.script(c.refill, A::Stop);
        ui.script.script("TfrmSureEndWork", A::Yes);
        ASSERT_TRUE(start(c.mode));
        robot("DONE");  // use
        robot("NODISC");
        EXPECT_EQ(asked().back(), c.refill);
        EXPECT_EQ(lastAction(), "--action load --from IN1 --to CD1");
        robot("NODISC");
        EXPECT_EQ(lastAction(), "--action release") << "ending sends release";
        // The result waits until the release is answered.
        EXPECT_EQ(host.resultsShown, 0);
        robot("DONE");
        EXPECT_FALSE(job.robotInUse());
        EXPECT_EQ(host.resultsShown, 1);
        host.resultsShown = 0;
    }
}

TEST_F(RestoreJobTest, TrayDiscIsRejectedThenTheLoadSentAgain) {
    useAutoloader();
    ASSERT_TRUE(start(RestoreMode::SpecialPath));
    robot("DONE");
    const std::string load = job.commands().primary();
    robot("TRAYDISC");
    // A disc found in the tray is rejected first, while the load stays the primary command.
    EXPECT_TRUE(job.commands().awaitingSecondary());
    EXPECT_EQ(lastAction(), "--action reject --from CD1 --to NG1");
    // A late answer to the load command is ignored: no run starts until the reject ends and a new
    // load succeeds.
    job.receive(bus::copyData({load, "DONE"}));  // a late report of the load
    EXPECT_EQ(unspoolRuns(), 0u);
    robot("DONE");
    EXPECT_EQ(lastAction(), "--action load --from IN1 --to CD1");
    robot("DONE");
    EXPECT_EQ(unspoolRuns(), 1u);
}

// Error 042 after a load lets the disc be read; after an unload it is a device failure that is
// prompted for and ends the job.
TEST_F(RestoreJobTest, Error042IsAcceptedAfterALoadOnly) {
    useAutoloader();
    ui.script.script("TfrmErrorAutoloaderFail", A::Cancel);
    ui.script.script("TfrmSureEndWork", A::Yes);
    ASSERT_TRUE(start(RestoreMode::SpecialPath));
    robot("DONE");
    robot("ERROR 042: Failed to close RW drive tray");
    EXPECT_EQ(unspoolRuns(), 1u);
    tool("Label", "5", "Photos");
    tool("ChkEnd", "1", "10");
    tool("Start");
    tool("End");
    EXPECT_EQ(lastAction(), "--action unload --from CD1 --to OK1");
    robot("ERROR 042: Failed to close RW drive tray");
    EXPECT_EQ(asked(), (std::vector<std::string>{"TfrmErrorAutoloaderFail", "TfrmSureEndWork"}));
    EXPECT_TRUE(memoHas("Archive.stDeviceError"));
    EXPECT_EQ(lastAction(), "--action release");
}

TEST_F(RestoreJobTest, ReleaseThatNeverAnswersStillShowsTheResult) {
    useAutoloader();
    ui.script.script("TfrmErrorAutoloaderFail", A::Cancel);
    ui.script.script("TfrmSureEndWork", A::Yes);
    ui.script.script("TfrmRestoreEndWork", A::Yes);
    ASSERT_TRUE(start(RestoreMode::SpecialPath));
    robot("DONE");  // use
    robot("DONE");  // load
    // The abort takes effect after this disc, so it is unloaded and the robot released.
    ASSERT_TRUE(job.requestAbort());
    tool("Label", "5", "Photos");
    tool("ChkEnd", "1", "10");
    tool("End");
    robot("DONE");  // unload
    EXPECT_EQ(lastAction(), "--action release");
    // No answer to the release within 30 s: the result is shown anyway, and the release is not
    // sent again.
    clock.advance(30s);  // traybot has gone
    EXPECT_EQ(host.resultsShown, 1);
    EXPECT_FALSE(job.robotInUse());
    EXPECT_EQ(std::count_if(
                  launcher.calls().begin(), launcher.calls().end(),
                  [](const auto& call) { return call.parameters.ends_with("--action release"); }),
              1)
        << "not sent again";
    EXPECT_EQ(std::count(asked().begin(), asked().end(), "TfrmErrorAutoloaderFail"), 1);
}

TEST_F(RestoreJobTest, AutoloaderRecoveryRunsInitialAfterAPauseThenRetriesTheLoad) {
    useAutoloader();
    ui.script.script("TfrmErrorAutoloaderFail", A::Retry);
    ASSERT_TRUE(start(RestoreMode::SpecialPath));
    robot("DONE");
    // A pick error prompts; Retry waits 250 ms, sends initial and then repeats the load.
    robot("ERROR 013: Pick failed");
    EXPECT_EQ(lastAction(), "--action load --from IN1 --to CD1") << "nothing before the pause";
    clock.advance(250ms);
    EXPECT_EQ(lastAction(), "--action initial");
    robot("DONE");
    EXPECT_EQ(lastAction(), "--action load --from IN1 --to CD1");
    EXPECT_FALSE(job.commands().awaitingSecondary());
}

TEST_F(RestoreJobTest, BusyUnitIsAskedAgainAndASilentOneFailsAfterThirtySeconds) {
    useAutoloader();
    ui.script.script("TfrmErrorAutoloaderFail", A::Cancel);
    ui.script.script("TfrmSureEndWork", A::Yes);
    ASSERT_TRUE(start(RestoreMode::SpecialPath));
    const auto sends = launcher.calls().size();
    // BUSY answers make the job ask the unit again after a pause; 5 s brings exactly one more send
    // and one memo line.
    robot("BUSY");
    robot("BUSY");
    clock.advance(5s);
    EXPECT_EQ(launcher.calls().size(), sends + 1);
    EXPECT_EQ(ui.script.memoLines().size(), 1u);
    // 30 s without an answer fails the unit; the result comes without a release, since the robot
    // was never claimed.
    clock.advance(30s);
    EXPECT_EQ(asked().front(), "TfrmErrorAutoloaderFail");
    EXPECT_TRUE(job.abortRequested());
    EXPECT_EQ(host.resultsShown, 1) << "the robot was never claimed: no release";
}

TEST_F(RestoreJobTest, NoDiscIsReseatedThreeTimesThenRejectedWithoutCounting) {
    useAutoloader();
    ASSERT_TRUE(start(RestoreMode::SpecialPath));
    robot("DONE");
    robot("DONE");
    // Each "No disc" opens and closes the tray and runs unspool again: the first run plus three
    // reseats gives 4 runs.
    for (int reseat = 0; reseat < 3; ++reseat) {
        tool("Error", "", "No disc");
    }
    EXPECT_EQ(drives.trays,
              (std::vector<std::string>{"open", "close", "open", "close", "open", "close"}));
    EXPECT_EQ(unspoolRuns(), 4u);
    // A fourth "No disc" rejects the disc without counting it as failed.
    tool("Error", "", "No disc");
    EXPECT_EQ(lastAction(), "--action reject --from CD1 --to NG1");
    EXPECT_EQ(job.summary().discsFailed, 0);
    robot("DONE");
    EXPECT_EQ(lastAction(), "--action load --from IN1 --to CD1");
}

TEST_F(RestoreJobTest, DiskFullOffersARetryOrTheEnd) {
    ui.script.script("TfrmDiskFull", A::Retry);
    ui.script.script("TfrmDiskFull", A::Cancel);
    ui.script.script("TfrmSureEndWork", A::Yes);
    ASSERT_TRUE(start(RestoreMode::SpecialPath));
    tool("Label", "5", "Photos");
    tool("ChkEnd", "1", "10");
    tool("DiskFull");
    // Check run, copy run, and a retried copy run after Retry; Cancel then fails the disc and ends
    // the job.
    EXPECT_EQ(unspoolRuns(), 3u);
    EXPECT_EQ(lastParameters().find("--checkdisc"), std::string::npos);
    tool("DiskFull");
    EXPECT_EQ(job.summary().discsFailed, 1);
    EXPECT_EQ(host.resultsShown, 1);
}

TEST_F(RestoreJobTest, MissingTargetDisksAndSplitSegmentsAreCollected) {
    ui.script.setFallback(A::Continue);
    ASSERT_TRUE(start(RestoreMode::SpecialPath));
    tool("Label", "5", "Photos");
    tool("ChkEnd", "2", "10");
    tool("RestorePath", "", "/dest/Photos");
    tool("Split", "", "sim:dvd1:/big.001", "/tmp/big.AB.001");
    tool("Split", "", "sim:dvd1:/big.002.end", "/tmp/big.AB.002.end");
    // Combine takes away the joined first segment; the ".end" segment stays in splitSegments.
    tool("Combine", "", "/big.AB.001");
    tool("DiskNoExist", "", "/gone/a.txt");
    tool("Assembly", "1048576", "/dest/Photos/big");
    tool("End");
    const auto& summary = job.summary();
    ASSERT_EQ(summary.missingTargetDisks.size(), 1u);
    EXPECT_EQ(summary.missingTargetDisks[0].targetPath, "/gone/a.txt");
    ASSERT_EQ(summary.splitSegments.size(), 1u);
    EXPECT_EQ(summary.splitSegments[0].copyPath, "/tmp/big.AB.002.end");
    EXPECT_EQ(summary.filesRestored, 1);
    // The job counts this disc as failed, with one file restored.
    EXPECT_EQ(summary.discsFailed, 1);
}

TEST_F(RestoreJobTest, UnspoolEndingWithoutItsFinalReportFailsTheDiscAndSaysHow) {
    struct Case {
        const char* name;
        const char* failedCheckCause;  // the cause of a "TempPath" error before the end
        launch::ChildExit exit;
        std::string said;
    };
    // A run that ends without its final report: killed, nonzero status, or exit 0 after a failed
    // check. The memo text is built from the keyText formats.
    const Case cases[] = {
        {"killed", nullptr, {0, 9, true}, "Stopped by signal 9 (SIGKILL)"},
        {"exit status", nullptr, {0, 3, false}, "Stopped with status 3"},
        {"failed check",
         "cannot make /tmp/x: Read-only file system",
         {0, 0, false},
         "Failed check TempPath (cannot make /tmp/x: Read-only file system)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        job.finish();
        ui.script = ScriptedJobUi{};
        ui.script.setFallback(A::Continue);
        ASSERT_TRUE(start(RestoreMode::SpecialPath));
        tool("Label", "5", "Photos");
        if (c.failedCheckCause) {
            tool("Error", "", "TempPath", c.failedCheckCause);
        }
        // Ends the last launched run as the exit in c.exit.
        launcher.calls().back().onExit(c.exit);
        EXPECT_TRUE(memoHas(c.said));
        EXPECT_FALSE(memoHas("Restore.stErrRecognizeDisc")) << "no blank or foreign disc";
        EXPECT_EQ(job.summary().discsFailed, 1);
        EXPECT_EQ(job.summary().failedDiscs, (std::vector<TFailedDisc>{{"Photos", c.said}}));
        EXPECT_EQ(asked().back(), "TfrmIndexNoReadDisc");
    }
    EXPECT_TRUE(logged("signal 9 (SIGKILL)"));
    EXPECT_TRUE(logged("status 3"));

    const auto runs = unspoolRuns();
    tool("Label", "5", "Photos");
    tool("ChkEnd", "1", "10");
    // A check run that ends with status 0 after its ChkEnd does not fail the disc, so the count
    // stays 1.
    launcher.endCall(runs - 1, 0);  // the check run ended after its final report
    EXPECT_EQ(job.summary().discsFailed, 1);
}

TEST_F(RestoreJobTest, AFailedCheckBeforeTheEndOfACopyRunFailsTheDisc) {
    ui.script.setFallback(A::Continue);
    ASSERT_TRUE(start(RestoreMode::SpecialPath));
    tool("Label", "5", "Photos");
    tool("ChkEnd", "2", "10");
    // An Error report inside a copy run fails the disc, even though File and End follow.
    tool("Error", "", "Directory", "cannot make /dest/Photos: Permission denied");
    tool("File", "0", "0");
    tool("End");
    EXPECT_EQ(job.summary().discsFailed, 1);
    EXPECT_EQ(job.summary().discsRestored, 0);
    const std::string cause = "Directory (cannot make /dest/Photos: Permission denied)";
    EXPECT_TRUE(memoHas("Cause " + cause));
    EXPECT_EQ(job.summary().failedDiscs, (std::vector<TFailedDisc>{{"Photos", cause}}));
}

TEST_F(RestoreJobTest, UnspoolThatCannotStartFailsTheDiscAndSaysWhy) {
    ui.script.setFallback(A::Continue);
    // The first run cannot start; no label was read, so the failed disc has an empty title.
    launcher.failNextStart("no such program");
    ASSERT_TRUE(start(RestoreMode::SpecialPath));
    EXPECT_TRUE(memoHas("Not started no such program"));
    EXPECT_EQ(job.summary().failedDiscs,
              (std::vector<TFailedDisc>{{"", "Not started no such program"}}));
}

// A disc arriving in the job's drive closes the insert prompt and leaves the tray as it is;
// without one, the tray is closed after the answer. Arrival on another drive is ignored.
TEST_F(RestoreJobTest, HandFedPromptClosedByTheDiscLeavesTheTrayAlone) {
    struct Case {
        bool arrives;
        std::vector<std::string> trays;
    };
    for (const Case& c : {Case{true, {"open"}}, Case{false, {"open", "close"}}}) {
        SCOPED_TRACE(c.arrives);
        job.finish();
        drives.trays.clear();
        ui.script = ScriptedJobUi{};
        ui.script.setFallback(A::Continue);
        ui.whileAsking = [&](std::string_view dialog) {
            if (c.arrives && dialog == "TfrmInsertOtherDisc") {
                host.arrival("sim:other");  // another drive changes nothing
                host.arrival(kDrive);
            }
        };
        const int accepted = ui.acceptedByArrival;
        ASSERT_TRUE(start(RestoreMode::SpecialPath));
        tool("Label", "5", "Photos");
        tool("ChkEnd", "1", "10");
        tool("End");
        EXPECT_EQ(ui.acceptedByArrival - accepted, c.arrives ? 1 : 0);
        EXPECT_EQ(drives.trays, c.trays);
        // The arrival callback is cleared before the next run starts.
        EXPECT_FALSE(host.arrival) << "cleared before the run";
    }
}

TEST_F(RestoreJobTest, DeviceThatDisappearedIsLoggedOnceAndTheJobGoesOn) {
    // Every tray call fails, yet only one log line names the failure.
    drives.fails = true;
    ui.script.script("TfrmDetectIndexInsert", A::Ok);
    ui.script.setFallback(A::Continue);
    ASSERT_TRUE(start(RestoreMode::OldPath));
    firstIndexDisc(1, 2);
    EXPECT_EQ(asked().back(), "TfrmIndexInsertDisc");
    EXPECT_EQ(
        std::count_if(logLines.begin(), logLines.end(),
                      [](const std::string& line) { return line.starts_with("Tray of sim:dvd1"); }),
        1);
}

TEST_F(RestoreJobTest, MissingDiscListWindowIsLoggedAndTheJobGoesOn) {
    // The disc list window fails to open; this is logged, and the disc is restored as usual.
    discList.opens = false;
    ui.script.script("TfrmDetectIndexInsert", A::Ok);
    ui.script.setFallback(A::Continue);
    ASSERT_TRUE(start(RestoreMode::OldPath));
    firstIndexDisc(1, 2);
    EXPECT_TRUE(logged("disc list window did not open"));
    EXPECT_EQ(job.summary().discsRestored, 1);
    EXPECT_EQ(asked().back(), "TfrmIndexInsertDisc");
}

TEST_F(RestoreJobTest, DecliningTheFirstPromptStartsNoJob) {
    // Cancelling the first prompt launches nothing and sets no arrival callback.
    ui.script.script("TfrmDetectIndexInsert", A::Cancel);
    EXPECT_FALSE(start(RestoreMode::OldPath));
    EXPECT_FALSE(job.running());
    EXPECT_TRUE(launcher.calls().empty());
    EXPECT_FALSE(host.arrival);
}

TEST_F(RestoreJobTest, AbortTakesEffectAfterTheCurrentDisc) {
    ui.script.script("TfrmRestoreEndWork", A::Yes);
    ASSERT_TRUE(start(RestoreMode::SpecialPath));
    tool("Label", "5", "Photos");
    // Requested in the middle of the disc; the result and the end prompt come only after its End.
    ASSERT_TRUE(job.requestAbort());
    EXPECT_EQ(host.resultsShown, 0);
    tool("ChkEnd", "1", "10");
    tool("End");
    EXPECT_EQ(host.resultsShown, 1);
    EXPECT_TRUE(memoHas("Restore.stRestoreEnd"));
    EXPECT_EQ(asked(), std::vector<std::string>{"TfrmRestoreEndWork"});
}

}  // namespace
}  // namespace lodestack::corvath
