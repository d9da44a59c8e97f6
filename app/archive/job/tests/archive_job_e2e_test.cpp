// Whole archive jobs through the real programs: tallyman plans, kilnwrite writes and
// verifies on virtual drives, traybot drives a simulated autoloader (simrobot); the
// operator's part is played by a timer that answers the job's prompts. Every good
// disc must read back with discfs holding exactly its planned files.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <atomic>
#include <fstream>
#include <map>
#include <thread>

#include "app/archive/job/burn_status_form.h"
#include "app/archive/job/tests/job_fixture.h"
#include "app/core/log/log_writer.h"
#include "app/core/tools/process_tool_launcher.h"
#include "discfs/disc_file_system.h"
#include "platform/bus/bus.h"
#include "platform/checksums/checksums.h"
#include "platform/fs/file_io.h"
#include "platform/fs/folders.h"
#include "platform/launch/launch.h"
#include "sim/simrobot/unit_state.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/report_window.h"

namespace lodestack::corvath {
namespace {

using namespace std::chrono_literals;
using test_support::runProgram;

// Every file of a disc image as "path on the disc" -> content, the index database and the
// checksum list aside.
std::map<std::string, std::string> discFiles(const std::filesystem::path& image) {
    // Walks the image with discfs and returns its files keyed by their path on the disc. If the
    // image or its file system cannot be opened, the failure is recorded and an empty map is
    // returned, which then differs from any expected set.
    std::map<std::string, std::string> files;
    auto device = discfs::openBlockFile(image, image.filename().string());
    EXPECT_TRUE(device) << image;
    if (!device) {
        return files;
    }
    auto disc = discfs::openFileSystem(*device);
    EXPECT_TRUE(disc) << image << ": " << (disc ? "" : disc.error().message);
    if (!disc) {
        return files;
    }
    // The walk is depth-first with an explicit stack, starting at the root, which is named by the
    // empty string. Subfolders are pushed and listed later, so each folder is listed once.
    std::vector<std::string> folders{""};
    while (!folders.empty()) {
        const std::string folder = folders.back();
        folders.pop_back();
        auto entries = (*disc)->listFolder(folder);
        EXPECT_TRUE(entries);
        for (const auto& entry : entries ? *entries : std::vector<discfs::DiscEntry>{}) {
            // Paths are relative to the root, joined with '/', with no leading separator: folder
            // "deep" and entry "f1" give "deep/f1", the same form as the keys of expected.
            const std::string path = folder.empty() ? entry.name : folder + "/" + entry.name;
            if (entry.isFolder) {
                folders.push_back(path);
                continue;
            }
            // The index database and the .lodestack folder are left out because expected holds
            // only the source files.
            if (path.ends_with(".db") || path.starts_with(".lodestack/")) {
                continue;
            }
            auto file = (*disc)->openFile(path);
            // A file that cannot be opened yields an empty string and a recorded failure instead
            // of a crash.
            std::string content(file ? (*file)->size() : 0, '\0');
            EXPECT_TRUE(file && (*file)->read(0, std::as_writable_bytes(std::span(content))));
            files[path] = content;
        }
    }
    return files;
}

// Returns the first column of every row of query, with the database opened read-only. A NULL value
// becomes an empty string, and a query that fails to prepare records a failure and returns no
// values.
std::vector<std::string> column(const std::filesystem::path& database, const char* query) {
    std::vector<std::string> values;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, query, -1, &statement, nullptr), SQLITE_OK) << query;
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return values;
}

// Runs a program off the window's thread: simdrive's media broadcast reaches the
// window, which must stay free to answer it.
class Background {
public:
    // Call start only while busy() is false: assigning to a still joinable std::thread terminates
    // the program.
    void start(std::function<void()> work) {
        m_done = false;
        m_thread = std::thread([this, work = std::move(work)] {
            work();
            // Set only after work has returned, so finished() never joins a thread that is still
            // working.
            m_done = true;
        });
    }
    // Returns true once, on the first call after the work returned. That call joins the thread, so
    // busy() turns false and later calls return false until the next start.
    bool finished() {
        if (m_thread.joinable() && m_done) {
            m_thread.join();
            return true;
        }
        return false;
    }
    // Stays true after the work has ended, until finished() or the destructor joins the thread.
    bool busy() const { return m_thread.joinable(); }
    // Waits for unfinished work, so the thread never runs past this object it captured.
    ~Background() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_done{false};
};

class EndToEnd : public ::testing::Test {
protected:
    // Every test starts from the data folder with the Temp, Database, Log and source folders in
    // place; deep receives the odd-numbered files.
    EndToEnd() {
        language.load();
        home = fs::dataFolder();
        for (const char* folder : {"Temp", "Database", "Log", "Sources/Projects/deep"}) {
            std::filesystem::create_directories(home / folder);
        }
    }

    // n files of `size` bytes below Sources/Projects.
    void makeSources(int n, std::size_t size) {
        // File i holds size copies of the letter 'a' + i followed by "file i", so no two files
        // match. Odd i go into deep/, so i = 1 gives Sources/Projects/deep/f1.
        for (int i = 0; i < n; ++i) {
            std::string content(size, char('a' + i));
            content += "file " + std::to_string(i);
            test_support::writeFile(
                home / "Sources/Projects" / (i % 2 ? "deep/" : "") / ("f" + std::to_string(i)),
                content);
            // The key is the absolute source path with its first character, the leading '/',
            // dropped. This matches the path form discFiles and keptHashes produce.
            expected["" + (home / "Sources/Projects" / (i % 2 ? "deep/" : "") /
                           ("f" + std::to_string(i)))
                              .string()
                              .substr(1)] = content;
        }
    }

    // Builds a DVD job over Sources/Projects with verification on. files should match the count
    // makeSources made, and discMb becomes the disc capacity.
    ArchiveJobRequest request(DeviceRecord device, int copies, int files, std::int64_t discMb) {
        ArchiveJobRequest r;
        r.jobName = "E2E";
        r.sources = {(home / "Sources/Projects").string()};
        r.device = std::move(device);
        r.deviceLabel = "test device";
        r.discType = DiscType::DVD;
        r.discSizeMb = discMb;
        r.copies = copies;
        r.verify = true;
        r.fileCount = static_cast<std::uint64_t>(files);
        r.estimatedDiscs = 1;
        r.temporaryFolder = home / "Temp";
        r.databaseFolder = home / "Database";
        r.logFolder = home / "Log";
        return r;
    }

    // Answers the prompt on screen, if any, with what `answer` decides.
    void watchPrompts(std::function<void(QDialog*)> answer) {
        // Polls every 20 ms because the prompts are opened modally while window.run is still
        // running.
        m_prompts.setInterval(20);
        QObject::connect(&m_prompts, &QTimer::timeout, [answer] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // The job's own status form is modal too and must not be answered.
            if (modal && modal->objectName() != "TfrmBurnStatus") {
                answer(modal);
            }
        });
        m_prompts.start();
    }

    // Checks the database kept under the job id: result S, discRows DiscInfo rows (2 for one disc
    // in two copies, 6 for three discs in two copies), one hash per source file, and an empty Temp
    // folder.
    void expectKeptJob(const std::string& jobId, std::size_t discRows) {
        const auto kept = home / "Database" / (jobId + ".db");
        EXPECT_EQ(column(kept, "SELECT Result FROM JobInfo"), std::vector<std::string>{"S"});
        EXPECT_EQ(column(kept, "SELECT DiscTitle FROM DiscInfo").size(), discRows);
        EXPECT_EQ(keptHashes(kept), expectedHashes()) << "the catalogue holds every file's hash";
        EXPECT_TRUE(std::filesystem::is_empty(home / "Temp")) << "the job's files are deleted";
    }

    // Path on the disc -> SHA-256 of the sources, and of the kept FileHash rows.
    std::map<std::string, std::string> expectedHashes() const {
        // Hashes the planned contents, so a source changed during the job is still compared with
        // its original bytes.
        std::map<std::string, std::string> hashes;
        for (const auto& [path, content] : expected) {
            checksums::Sha256 hash;
            hash.update(std::as_bytes(std::span(content)));
            hashes[path] = checksums::toHex(hash.finish());
        }
        return hashes;
    }
    static std::map<std::string, std::string> keptHashes(const std::filesystem::path& kept) {
        // Paths and hashes come from two queries in the same rowid order and are paired by
        // position. .db rows are left out of both, so the index database is not compared.
        const auto paths = column(kept,
                                  "SELECT FilePath || '/' || FileName FROM FileHash "
                                  "WHERE FileName NOT LIKE '%.db' ORDER BY rowid");
        const auto sums = column(kept,
                                 "SELECT Sha256 FROM FileHash WHERE FileName NOT LIKE '%.db' "
                                 "ORDER BY rowid");
        std::map<std::string, std::string> hashes;
        // Stops at the shorter list, so unequal row counts show up as a map difference.
        for (std::size_t i = 0; i < paths.size() && i < sums.size(); ++i) {
            hashes[paths[i]] = sums[i];
        }
        return hashes;
    }

    struct ManualRun {
        ArchiveOutcome outcome;
        std::vector<std::filesystem::path> images;  // every disc taken out, in order
    };
    // A job on the virtual drive "dvd1", a blank inserted at every prompt.
    ManualRun runByHand(ToolLauncher& tools, int copies, int files) {
        // sim:dvd1 is the virtual drive each manual test first creates with "simdrive create
        // dvd1".
        auto device = std::make_shared<TDeviceInfo>();
        device->drive = "sim:dvd1";
        TfrmBurnStatus window{
            BurnStatusContext{language, tools, clock, *drives, serials, {}, {}, {}}};
        Background simdrive;
        int inserted = 0;
        ManualRun run;
        // Each insert prompt takes several ticks. The first starts simdrive in the background,
        // ticks while it runs do nothing, and the tick after it has finished joins it and presses
        // OK.
        watchPrompts([&](QDialog* prompt) {
            // Any prompt other than the insert request fails the test from inside this callback.
            ASSERT_EQ(prompt->objectName(), "TfrmWarnInsertDisc");
            if (!simdrive.busy()) {
                const auto image = home / ("disc" + std::to_string(inserted) + ".img");
                // The first prompt meets an empty drive, so only later prompts take a written disc
                // out first. With two copies, prompt 0 inserts a blank, and prompt 1 saves
                // disc1.img and inserts another blank.
                const bool written = inserted++ > 0;
                if (written) {
                    run.images.push_back(image);
                }
                simdrive.start([written, image] {
                    if (written) {
                        EXPECT_EQ(runProgram("simdrive", {"take", "dvd1", image.string()}).exitCode,
                                  0);
                    }
                    EXPECT_EQ(runProgram("simdrive", {"insert", "dvd1", "--blank", "5"}).exitCode,
                              0);
                });
            } else if (simdrive.finished()) {
                prompt->findChild<QAbstractButton*>("btnWIDOK")->click();
            }
        });
        run.outcome = window.run(request(device, copies, files, 4482));
        m_prompts.stop();
        // The last written disc is still in the drive when run returns, so it is taken out here.
        // With two copies, images ends as disc1.img, last.img.
        run.images.push_back(home / "last.img");
        EXPECT_EQ(runProgram("simdrive", {"take", "dvd1", run.images.back().string()}).exitCode, 0);
        return run;
    }

    // Language files and tools are found through LODESTACK_PROGRAM_DIR, which must be set when the
    // tests run.
    Language language{std::getenv("LODESTACK_PROGRAM_DIR")};
    ProcessToolLauncher launcher{std::getenv("LODESTACK_PROGRAM_DIR")};
    QtJobClock clock;
    std::unique_ptr<drives::DriveOps> drives = drives::makeVirtualDriveOps();
    testing::FakeSerials serials;
    std::filesystem::path home;
    std::map<std::string, std::string> expected;  // path on the disc -> content
    QTimer m_prompts;
};

TEST_F(EndToEnd, ManualJobOfTwoCopiesOnAVirtualDrive) {
    ASSERT_EQ(runProgram("simdrive", {"create", "dvd1"}).exitCode, 0);
    // Three files of about 200 kB fit one 4482 MB disc, so two copies give two finished discs.
    makeSources(3, 200000);
    const ManualRun run = runByHand(launcher, 2, 3);

    EXPECT_TRUE(run.outcome.succeeded);
    EXPECT_EQ(run.outcome.finished, 2);
    EXPECT_EQ(run.outcome.failed, 0);
    ASSERT_EQ(run.images.size(), 2u);
    for (const auto& image : run.images) {
        EXPECT_EQ(discFiles(image), expected) << image;
    }
    expectKeptJob(run.outcome.jobId, 2);
}

// Rewrites a source in place, same size, before the second write: a test hook for a
// file changed by someone else while the job runs.
class SourceChangesBeforeTheSecondWrite : public ToolLauncher {
public:
    SourceChangesBeforeTheSecondWrite(ToolLauncher& real, std::filesystem::path source)
        : m_real(real), m_source(std::move(source)) {}
    Result<void> start(Tool tool, std::string_view parameters, ToolExit onExit) override {
        // m_writes counts kilnwrite launches. The change happens just before the second launch,
        // after the first copy was written from the original bytes.
        if (tool == Tool::Kilnwrite && m_writes++ == 1) {
            std::string content = test_support::readFile(m_source);
            content[0] = '#';
            // Opening with in as well as out keeps the file's length instead of truncating it, so
            // only the first byte changes and the size stays the same.
            std::ofstream(m_source, std::ios::binary | std::ios::in) << content;
        }
        return m_real.start(tool, parameters, std::move(onExit));
    }

private:
    ToolLauncher& m_real;
    std::filesystem::path m_source;
    int m_writes = 0;
};

TEST_F(EndToEnd, ASourceChangedBetweenTwoCopiesFailsTheSecondCopyAndEndsTheJob) {
    ASSERT_EQ(runProgram("simdrive", {"create", "dvd1"}).exitCode, 0);
    makeSources(2, 100000);
    // deep/f1 is the file makeSources wrote for i = 1.
    const auto changed = home / "Sources/Projects/deep/f1";
    SourceChangesBeforeTheSecondWrite hook(launcher, changed);
    // The log is installed around the run so the job's messages can be searched afterwards, and it
    // is removed before log goes out of scope.
    LogWriter log(home / "Log" / "job.txt");
    installLog(&log);
    const ManualRun run = runByHand(hook, 2, 2);
    installLog(nullptr);

    EXPECT_FALSE(run.outcome.succeeded);
    EXPECT_TRUE(run.outcome.abortRequested);
    EXPECT_EQ(run.outcome.finished, 1);
    EXPECT_EQ(run.outcome.failed, 1);
    const auto kept = home / "Database" / (run.outcome.jobId + ".db");
    // expected still holds the original bytes, which are what the first copy recorded.
    EXPECT_EQ(keptHashes(kept), expectedHashes()) << "the first copy's hashes are kept";
    EXPECT_EQ(column(kept, "SELECT Result FROM JobInfo"), std::vector<std::string>{"F"});
    const std::string logText = test_support::readFile(home / "Log" / "job.txt");
    EXPECT_NE(logText.find("differs from the first copy in " + changed.string().substr(1)),
              std::string::npos)
        << logText;
}

class AutoloaderEndToEnd : public EndToEnd {
protected:
    static constexpr const char* kRobotId = "20261213000000";

    // Creates and starts a simulated autoloader, then launches traybot. It waits for traybot's
    // report file to say READY, polling 600 times at 50 ms (about 30 seconds) before failing.
    void SetUp() override {
        ASSERT_EQ(runProgram("simrobot", {"create", "unit", "--product", "0x0923", "--robot-id",
                                          kRobotId, "--input", "10", "--disc-type", "5"})
                      .exitCode,
                  0);
        ASSERT_EQ(runProgram("simrobot", {"start", "unit"}).exitCode, 0);
        const auto traybot =
            std::filesystem::path(std::getenv("LODESTACK_PROGRAM_DIR")) / "traybot";
        auto started = launch::launch(traybot, "", true);
        ASSERT_TRUE(started);
        m_traybot = *started;
        const auto status = home / "Report" / (std::string(kRobotId) + ".ini");
        for (int tries = 0; tries < 600; ++tries) {
            const auto text = test_support::readFile(status);
            if (text.find("Status=READY") != std::string::npos) {
                return;
            }
            std::this_thread::sleep_for(50ms);
        }
        FAIL() << "the autoloader never became ready: " << test_support::readFile(status);
    }
    // Asks traybot to close and waits up to 100 × 50 ms, about 5 seconds, for the process to end.
    // If it is still there it is killed, then the simulated unit is stopped.
    void TearDown() override {
        // traybot takes --close only from a caller it can answer.
        test_support::ReportWindow caller("End-to-end closer");
        const auto window = bus::findWindow("TRAYBOT:");
        if (caller.isOpen() && window) {
            bus::send(*window, bus::copyData({"--caller " + bus::formatHandle(caller.handle()) +
                                              " --close"}));
        }
        // kill with signal 0 sends nothing; it only checks that the process still exists.
        for (int tries = 0; tries < 100 && m_traybot > 0 && ::kill(m_traybot, 0) == 0; ++tries) {
            std::this_thread::sleep_for(50ms);
        }
        if (m_traybot > 0 && ::kill(m_traybot, 0) == 0) {
            ::kill(m_traybot, SIGKILL);
        }
        (void)runProgram("simrobot", {"stop", "unit"});
    }

    // Stays zero if SetUp fails before launching traybot, so TearDown then skips the wait and the
    // kill.
    pid_t m_traybot = 0;
};

// Sets the drive's verification fault for the first write only.
class FirstVerifyFails : public ToolLauncher {
public:
    explicit FirstVerifyFails(ToolLauncher& real) : m_real(real) {}
    Result<void> start(Tool tool, std::string_view parameters, ToolExit onExit) override {
        // Every kilnwrite launch sets or clears the fault first, so only the first write fails
        // verification and later writes on unit-d1 run clean.
        if (tool == Tool::Kilnwrite) {
            const bool first = m_writes++ == 0;
            EXPECT_EQ(runProgram("simdrive",
                                 first ? std::vector<std::string>{"fault", "unit-d1", "verify=fail"}
                                       : std::vector<std::string>{"clear", "unit-d1"})
                          .exitCode,
                      0);
        }
        return m_real.start(tool, parameters, std::move(onExit));
    }

private:
    ToolLauncher& m_real;
    int m_writes = 0;
};

TEST_F(AutoloaderEndToEnd, ThreeDiscsTwoCopiesAndOneFailedVerification) {
    makeSources(3, 700000);  // one file per 1 MB disc
    auto device = std::make_shared<TDeviceInfo>();
    device->isAutoloader = true;
    device->robotId = kRobotId;
    // The job writes through drive 1 of the simulated unit.
    device->drive = "sim:" + simrobot::driveName("unit", 1);
    FirstVerifyFails faulty(launcher);
    TfrmBurnStatus window{BurnStatusContext{language, faulty, clock, *drives, serials, {}, {}, {}}};
    watchPrompts([](QDialog* prompt) {
        // Nothing should ask the operator; if something does, the job is ended.
        ADD_FAILURE() << "unexpected dialog " << prompt->objectName().toStdString();
        if (auto* ok = prompt->findChild<QAbstractButton*>("btnWEWOK")) {
            ok->click();
        } else {
            prompt->reject();
        }
    });

    // Each 1 MB disc holds one file, so three discs in two copies need six good discs. The failed
    // verification adds a seventh write, whose disc goes to the reject bin.
    const ArchiveOutcome outcome = window.run(request(device, 2, 3, 1));
    m_prompts.stop();

    EXPECT_TRUE(outcome.succeeded);
    EXPECT_EQ(outcome.discCount, 3);
    EXPECT_EQ(outcome.finished, 6);
    EXPECT_EQ(outcome.failed, 1);
    const auto unit = simrobot::loadUnit("unit");
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->reject.size(), 1u);
    ASSERT_EQ(unit->output.size(), 6u);
    std::map<std::string, std::string> archived;
    for (const auto& disc : unit->output) {
        const auto files = discFiles(simrobot::discsFolder("unit") / disc.image);
        EXPECT_EQ(files.size(), 1u) << "one file per disc";
        // Each output disc holds one file, and every disc's files join one map, so together they
        // must equal expected.
        archived.insert(files.begin(), files.end());
    }
    EXPECT_EQ(archived, expected);
    expectKeptJob(outcome.jobId, 6);
}

}  // namespace
}  // namespace lodestack::corvath
