// A job planned by tallyman and written by kilnwrite onto three virtual discs (one
// file split over them) is restored in index mode by the driver with the real
// unspool and platterscan: the operator inserts the discs 2, 1, 3; disc 2 has an
// unreadable range the first time, and its second insertion retries the failed
// segment and joins the split file. The restored tree equals the sources.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <deque>
#include <fstream>
#include <random>
#include <thread>

#include "app/core/language/language.h"
#include "app/core/mainwindow/media_arrival.h"
#include "app/core/tools/process_tool_launcher.h"
#include "app/restore/job/restore_job.h"
#include "app/restore/job/restore_report.h"
#include "app/restore/screen/disc_list_link.h"
#include "app/restore/screen/retry_progress.h"
#include "platform/bus/qt/qt_endpoint.h"
#include "platform/fs/folders.h"
#include "platform/launch/launch.h"
#include "platform/text/text.h"
#include "sim/simrobot/unit_state.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/report_window.h"

namespace lodestack::corvath {
namespace {

namespace stdfs = std::filesystem;
using test_support::readTree;
using test_support::runProgram;
using test_support::writeFile;

// The job name; disc titles ("-002") and the plan's file names are built from it.
constexpr const char* kJob = "20261212120000-Restore test";
constexpr const char* kDrive = "demo";
// Caption of the bus endpoint and of the Host window, so the tools address their reports to this
// test.
constexpr const char* kCaller = "Lodestack restore test";

// A program run that keeps this thread's event loop going, as the operator's
// actions happen while a modal prompt is up: the virtual drive announces a disc
// to every window, ours included.
int runWhileServing(const std::string& program, const QStringList& arguments) {
    // Runs the program from the program folder and serves the event loop until it ends; -1 means
    // it could not be started.
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    process.start(QString::fromStdString((fs::programFolder() / program).string()), arguments);
    if (!process.waitForStarted()) {
        return -1;
    }
    // A process that has already stopped gets no loop, since no later finished signal may arrive
    // to quit it.
    if (process.state() != QProcess::NotRunning) {
        loop.exec();
    }
    return process.exitCode();
}

// Every simdrive call goes through the serving run, because the drive's announcements must be
// delivered while the job waits in a prompt.
int simdrive(const QStringList& arguments) {
    return runWhileServing("simdrive", arguments);
}

// The operator: answers each request for a disc by putting the next one of the
// queue into the drive; with no disc left, ends the job.
class Operator : public RestoreUi {
public:
    // One disc to insert: its image and the fault words set after inserting it.
    struct Disc {
        stdfs::path image;
        std::string fault;  // simdrive fault words, or empty
    };
    // Taken from the front, one per prompt that asks for a disc.
    std::deque<Disc> discs;
    // Every dialog name in the order asked, confirmations included.
    std::vector<std::string> asked;
    std::vector<std::string> memoLines;

    DialogAnswer ask(std::string_view dialog, const std::vector<std::string>&) override {
        asked.emplace_back(dialog);
        if (dialog == "TfrmSureEndWork") {
            return DialogAnswer::Yes;
        }
        // With the queue empty the answer is End; a following end confirmation is answered Yes by
        // the branch above.
        if (discs.empty()) {
            return DialogAnswer::End;
        }
        // The disc is in the drive before the answer returns, so the job finds it when it
        // continues.
        insert(discs.front());
        discs.pop_front();
        return DialogAnswer::Continue;
    }
    void memo(const std::string& line) override { memoLines.push_back(line); }
    void status(const std::string&) override {}
    void progress(std::optional<int>) override {}
    void acceptOpenPrompt() override {}

private:
    void insert(const Disc& disc) {
        // The disc in the drive is taken out into a scratch image that each insertion overwrites;
        // its result is not checked, since the drive may hold no disc.
        const auto out = stdfs::path(fs::dataFolder()) / "taken.img";
        simdrive({"take", kDrive, QString::fromStdString(out.string())});
        EXPECT_EQ(simdrive({"clear", kDrive}), 0);
        // The same disc type number as the blanks written in archive().
        EXPECT_EQ(simdrive({"insert", kDrive, "--image",
                            QString::fromStdString(disc.image.string()), "--type", "5"}),
                  0);
        // The fault is set only after the image is in the drive.
        if (!disc.fault.empty()) {
            EXPECT_EQ(simdrive({"fault", kDrive, QString::fromStdString(disc.fault)}), 0);
        }
    }
};

// Counts showResultLater calls; runRestore ends its event loop once the count is above zero.
class Host : public RestoreHost {
public:
    explicit Host(bus::Handle handle) : m_handle(handle) {}
    bus::Handle windowHandle() const override { return m_handle; }
    std::string windowCaption() const override { return kCaller; }
    void showResultLater() override { ++resultsShown; }
    void setMediaArrivalCallback(MediaArrivalCallback) override {}
    void clearMediaArrivalCallback() override {}
    void jobStateChanged(bool) override {}
    int resultsShown = 0;

private:
    bus::Handle m_handle;
};

void writeRandomFile(const stdfs::path& file, std::size_t size) {
    // A fixed seed gives the same bytes on every run; each byte is the low 8 bits of one draw.
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (auto& byte : bytes) {
        byte = static_cast<char>(random());
    }
    writeFile(file, bytes);
}

class RestoreEndToEnd : public ::testing::Test {
protected:
    stdfs::path home = fs::dataFolder();
    stdfs::path sources = home / "sources" / "Projects";
    stdfs::path plan = home / "plan";

    // Non-ASCII names, an empty file, and 5,000,000 random bytes: with DiscSize 2,097,152 that
    // file needs 5,000,000 / 2,097,152 ≈ 2.4, so three discs.
    void makeSources() {
        writeFile(sources / "reports" / "q1.txt", "Quarterly figures\n");
        writeFile(sources / "reports" / "Überblick – ñ.txt", "Notes\n");
        writeFile(sources / "empty.txt", "");
        writeRandomFile(sources / "photos" / "movie.bin", 5'000'000);
    }

    // Plans the job and writes each disc; the images of the discs.
    std::vector<stdfs::path> archive() {
        // Collects the planner's reports; each report whose item is "Text" stands for one disc
        // list.
        test_support::ReportWindow planner("Restore test planner");
        stdfs::create_directories(plan);
        const auto description = plan / (std::string(kJob) + ".txt");
        // The description is written as UTF-16LE lines, with the source path escaped so that it
        // fits on one line.
        EXPECT_TRUE(text::writeUtf16LeLines(
            description, {"DiscTitle = " + std::string(kJob), "Label = " + std::string(kJob),
                          "Disc = DVD", "Speed = MAX", "DiscSize = 2097152", "SplitFile = YES",
                          "FileLessNoSplit = 0", "DiscSpaceLessNoSplit = 0", "IndexFile = YES",
                          "IndexFileName = " + std::string(kJob) + ".db", "AddIndexFile = YES",
                          "Option = Verify", "FileSystem = UDF",
                          "ArchivePath = " + text::escapeLineSafePath(sources.string())}));
        runProgram("tallyman", {"--caller", "Restore test planner", "--target", plan.string(),
                                "--source", description.string()});
        std::size_t discs = 0;
        for (const auto& report : planner.reports()) {
            discs += report.item == "Text" ? 1 : 0;
        }
        EXPECT_EQ(discs, 3u) << "the test wants a file split over three discs";
        EXPECT_EQ(runProgram("simdrive", {"create", kDrive}).exitCode, 0);
        std::vector<stdfs::path> images;
        // Per disc: a blank is inserted, kilnwrite writes list kJob + "%03zu.txt" (n = 2 gives
        // "002.txt"), and the written disc is taken out as discN.img, which leaves the drive empty
        // for the next blank.
        for (std::size_t n = 1; n <= discs; ++n) {
            char list[16];
            std::snprintf(list, sizeof list, "%03zu.txt", n);
            EXPECT_EQ(runProgram("simdrive", {"insert", kDrive, "--blank", "5"}).exitCode, 0);
            runProgram("kilnwrite", {"--caller", "Restore test planner", "--source",
                                     (plan / (std::string(kJob) + list)).string(), "--target",
                                     std::string("sim:") + kDrive});
            images.push_back(home / ("disc" + std::to_string(n) + ".img"));
            EXPECT_EQ(runProgram("simdrive", {"take", kDrive, images.back().string()}).exitCode, 0);
        }
        return images;
    }
};

// The driver with the real tools, an operator who inserts the given discs, and the
// state it finished with.
struct RestoreRun {
    // descriptionLeft starts true, so a run that returns early counts as leaving its work folder
    // behind.
    RestoreSummary summary;
    std::vector<std::string> log;
    std::vector<std::string> asked;
    int resultsShown = 0;
    bool robotInUse = false;
    bool descriptionLeft = true;
};

// Runs the real RestoreJob against this test's endpoint, launcher and virtual drives, and waits
// until a result is shown or three minutes pass.
RestoreRun runRestore(RestoreUi& ui, const RestoreJobOptions& options, const TDeviceInfo& device) {
    RestoreRun run;
    auto endpoint = bus::QtEndpoint::open(kCaller);
    EXPECT_TRUE(endpoint);
    if (!endpoint) {
        return run;
    }
    Host host((*endpoint)->handle());
    ProcessToolLauncher launcher(fs::programFolder());
    QtJobClock clock;
    const auto drives = drives::makeVirtualDriveOps();
    Language language(fs::programFolder());
    DiscListLink discList(fs::programFolder(),
                          [&] { return language.text("Restore.frmDiscList"); });
    // The retry runner opens discs with discfs::openDisc, so retries read the simulated drive
    // itself.
    RetryProgressRunner retry(nullptr, language, discfs::openDisc);
    RestoreJob job({ui, launcher, clock, *drives, host, discList, retry,
                    [&](std::string_view key) { return language.text(key); },
                    [&](const std::string& line) { run.log.push_back(line); }});
    (*endpoint)->setHandler([&](const bus::Message& message) -> std::int64_t {
        // Only CopyData messages, the tools' reports, go to the job; every other message is
        // answered 1.
        return message.kind == bus::Kind::CopyData ? job.receive(message) : 1;
    });
    EXPECT_TRUE(job.start(options, device));

    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (host.resultsShown > 0) {
            loop.quit();
        }
    });
    // Checked every 50 ms; if no result is ever shown, the three-minute limit ends the wait and
    // the resultsShown assertions fail.
    poll.start(50);
    QTimer::singleShot(std::chrono::minutes(3), &loop, &QEventLoop::quit);
    loop.exec();

    run.summary = job.summary();
    run.resultsShown = host.resultsShown;
    run.robotInUse = job.robotInUse();
    // The work folder is recorded before finish(), so the check after it can see whether finish
    // removed it.
    const auto workFolder = job.summary().options.temporaryFolder;
    job.finish();
    run.descriptionLeft = stdfs::exists(workFolder);
    return run;
}

// Index mode, restoring each file to its old path and overwriting any file already there.
RestoreRun restoreByHand(std::deque<Operator::Disc> discs) {
    Operator operatorAtDesk;
    operatorAtDesk.discs = std::move(discs);
    RestoreJobOptions options;
    options.mode = RestoreMode::OldPath;
    options.temporaryFolder = fs::dataFolder() / "Temp";
    options.fileSetting = FileSetting::OverWrite;
    TDeviceInfo device;
    device.drive = std::string("sim:") + kDrive;
    device.name = "Virtual drive";
    auto run = runRestore(operatorAtDesk, options, device);
    run.asked = operatorAtDesk.asked;
    return run;
}

// The simdrive fault words that make part of disc 2 unreadable.
constexpr const char* kUnreadable = "unreadable=1000000:65536";

TEST_F(RestoreEndToEnd, IndexModeByHandInOrderTwoOneThreeRetriesTheUnreadableSegment) {
    makeSources();
    const auto images = archive();
    ASSERT_EQ(images.size(), 3u);
    const auto expected = home / "expected";
    // The sources are moved away, so the index-mode restore writes the files back to where they
    // were; "expected" holds what it must reproduce.
    stdfs::rename(home / "sources", expected);

    // Disc 2 with the fault, then 1 and 3, then disc 2 again without it; that second insertion is
    // the retry.
    const RestoreRun run = restoreByHand(
        {{images[1], kUnreadable}, {images[0], ""}, {images[2], ""}, {images[1], ""}});

    ASSERT_EQ(run.resultsShown, 1) << ::testing::PrintToString(run.asked);
    const auto& summary = run.summary;
    EXPECT_TRUE(summary.copyErrors.empty());
    EXPECT_TRUE(summary.pendingDiscs.empty());
    EXPECT_TRUE(summary.splitSegments.empty());
    // Only the faulty first reading of disc 2 counts as a failed disc.
    EXPECT_EQ(summary.discsFailed, 1);  // disc 2 the first time
    EXPECT_EQ(summary.discsRestored, 3);
    EXPECT_EQ(readTree(home / "sources"), readTree(expected));
    const auto logged = [&](const std::string& line) {
        return std::find(run.log.begin(), run.log.end(), line) != run.log.end();
    };
    EXPECT_TRUE(logged("Retry to restore disc: " + std::string(kJob) + "-002"))
        << ::testing::PrintToString(run.log);
    EXPECT_TRUE(logged("Restore split file: " +
                       (home / "sources/Projects/photos/movie.bin").string() + " successfully."));
    EXPECT_FALSE(run.descriptionLeft);
}

TEST_F(RestoreEndToEnd, FaultThatStaysIsExactlyWhatTheReportLists) {
    makeSources();
    const auto images = archive();
    ASSERT_EQ(images.size(), 3u);
    stdfs::rename(home / "sources", home / "expected");

    // Without a second insertion of disc 2 the failed segment stays failed.
    const RestoreRun run =
        restoreByHand({{images[1], kUnreadable}, {images[0], ""}, {images[2], ""}});

    ASSERT_EQ(run.resultsShown, 1) << ::testing::PrintToString(run.asked);
    ASSERT_EQ(run.summary.copyErrors.size(), 1u);
    EXPECT_TRUE(run.summary.copyErrors[0].sourcePath.ends_with("photos/movie.bin.002"));
    EXPECT_TRUE(run.summary.copyErrors[0].cause.starts_with("the disc could not be read"))
        << run.summary.copyErrors[0].cause;
    const auto lines =
        restoreReportLines(run.summary, [](std::string_view key) { return std::string(key); });
    const auto movie = (home / "sources/Projects/photos/movie.bin").string();
    // Skips the report's first eight lines; what follows lists the unjoined split file and the
    // copy error of its segment.
    const std::vector<std::string> problems(lines.begin() + 8, lines.end());
    const std::vector<std::string> wanted{
        "Restore.stSplitFileItem",        movie, "", "Restore.stCopyErrorItem",
        "Restore.stCopyErrorOfDiscCause", ""};
    EXPECT_EQ(problems, wanted);
    // The segments were never joined, so the split file is absent.
    EXPECT_FALSE(stdfs::exists(movie));
    auto restored = readTree(home / "sources");
    auto original = readTree(home / "expected");
    // Only the split file is left out of the comparison.
    original.erase("Projects/photos/movie.bin");
    EXPECT_EQ(restored, original) << "everything else came back";
}

// The operator beside an autoloader: refills nothing and ends the job when the
// input bin runs empty.
class BinOperator : public RestoreUi {
public:
    std::vector<std::string> asked;
    DialogAnswer ask(std::string_view dialog, const std::vector<std::string>&) override {
        asked.emplace_back(dialog);
        return dialog == "TfrmSureEndWork" ? DialogAnswer::Yes : DialogAnswer::Stop;
    }
    void memo(const std::string&) override {}
    void status(const std::string&) override {}
    void progress(std::optional<int>) override {}
    void acceptOpenPrompt() override {}
};

class AutoloaderRestore : public RestoreEndToEnd {
protected:
    // Also names the unit's status file Report/<id>.ini.
    static constexpr const char* kRobotId = "20261213000001";

    // The written discs go into the input bin of a simulated unit run by traybot.
    void startUnit(const std::vector<stdfs::path>& images) {
        // The unit is created with an empty input bin; the written discs are then added by editing
        // its saved state directly.
        ASSERT_EQ(runProgram("simrobot", {"create", "unit", "--product", "0x0923", "--robot-id",
                                          kRobotId, "--input", "0"})
                      .exitCode,
                  0);
        auto unit = simrobot::loadUnit("unit");
        ASSERT_TRUE(unit);
        for (std::size_t n = 0; n < images.size(); ++n) {
            const std::string name = "written" + std::to_string(n + 1) + ".img";
            stdfs::copy_file(images[n], simrobot::discsFolder("unit") / name);
            simrobot::SimDisc disc;
            disc.type = 5;
            disc.blank = false;
            // Each disc is marked as written to the size of its image, with a closed session.
            disc.used = stdfs::file_size(images[n]);
            disc.capacity = 4'700'000'000;
            disc.sessionClosed = true;
            disc.image = name;
            unit->input.push_back(disc);
        }
        ASSERT_TRUE(simrobot::saveUnit("unit", *unit));
        ASSERT_EQ(runProgram("simrobot", {"start", "unit"}).exitCode, 0);
        ASSERT_TRUE(launch::launch(fs::programFolder() / "traybot", "", true));
        const auto status = home / "Report" / (std::string(kRobotId) + ".ini");
        // Waits up to 600 × 50 ms = 30 s for traybot to report READY.
        for (int tries = 0; tries < 600; ++tries) {
            if (test_support::readFile(status).find("Status=READY") != std::string::npos) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        FAIL() << "the autoloader never became ready: " << test_support::readFile(status);
    }
    // Stops traybot and the unit even after a failed test; the stop's exit code is ignored.
    void TearDown() override {
        test_support::closeRunningTraybot();
        (void)runProgram("simrobot", {"stop", "unit"});
    }
};

TEST_F(AutoloaderRestore, PathModeRestoresEveryDiscOfTheInputBinIntoTheDestination) {
    makeSources();
    const auto images = archive();
    ASSERT_EQ(images.size(), 3u);
    startUnit(images);

    BinOperator operatorAtUnit;
    RestoreJobOptions options;
    // Path mode into "restored"; with discTitleFolder off, the sources' path reappears under the
    // destination without a disc title folder.
    options.mode = RestoreMode::SpecialPath;
    options.discTitleFolder = false;
    options.destination = (home / "restored").string();
    options.temporaryFolder = home / "Temp";
    TDeviceInfo device;
    device.isAutoloader = true;
    device.robotId = kRobotId;
    device.drive = "sim:" + simrobot::driveName("unit", 1);
    device.name = "Simulated autoloader";
    const RestoreRun run = runRestore(operatorAtUnit, options, device);

    ASSERT_EQ(run.resultsShown, 1) << ::testing::PrintToString(run.log);
    EXPECT_FALSE(run.robotInUse) << "released before the result";
    // The bin runs empty once; the operator stops, and the end is then confirmed.
    EXPECT_EQ(operatorAtUnit.asked,
              (std::vector<std::string>{"TfrmDetectNoSource", "TfrmSureEndWork"}));
    EXPECT_EQ(run.summary.discsRestored, 3);
    EXPECT_EQ(run.summary.discsFailed, 0);
    EXPECT_TRUE(run.summary.copyErrors.empty());
    EXPECT_EQ(readTree(home / "restored" / sources.relative_path()), readTree(sources));
    const auto unit = simrobot::loadUnit("unit");
    ASSERT_TRUE(unit);
    // Each restored disc was unloaded to the output bin, leaving the input bin empty.
    EXPECT_EQ(unit->output.size(), 3u);
    EXPECT_TRUE(unit->input.empty());
}

}  // namespace
}  // namespace lodestack::corvath
