// The lodestack program as a user runs it: on a virtual drive fed by the test when
// the program asks for a disc, with Ctrl-C, and with bad usage. Events are read
// from its --json output as a script would.
#include <gtest/gtest.h>

#include <signal.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <filesystem>

#include "console/tests/image_damage.h"
#include "platform/fs/folders.h"
#include "tests/support/files.h"
#include "tests/support/processes.h"
#include "tests/support/program_run.h"

namespace lodestack::console {
namespace {

namespace stdfs = std::filesystem;
using test_support::readTree;
using test_support::runProgram;
using test_support::writeFile;

// The same bound serves as the wait for each event line and the wait for the program's exit.
constexpr int kEventWaitMs = 120000;

// One run of lodestack, read event by event.
class Lodestack {
public:
    // The program is started from the program folder with the given arguments. A failed start is
    // only recorded, and a later nextEvent on a process that is not running returns nullopt.
    explicit Lodestack(const std::vector<std::string>& arguments) {
        QStringList list;
        for (const auto& argument : arguments) {
            list << QString::fromStdString(argument);
        }
        m_process.start(QString::fromStdString((fs::programFolder() / "lodestack").string()), list);
        EXPECT_TRUE(m_process.waitForStarted());
    }
    // Killing a program still running here ends it when a failed ASSERT leaves a read loop early.
    // The wait reaps it before the QProcess goes away.
    ~Lodestack() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // The next JSON event; nullopt once the program has ended or said nothing for long.
    std::optional<QJsonObject> nextEvent() {
        // The loop waits until a whole line is buffered. A program that has ended, or has been
        // silent for kEventWaitMs, gets one last check for a line that arrived with its end.
        while (!m_process.canReadLine()) {
            if (m_process.state() == QProcess::NotRunning ||
                !m_process.waitForReadyRead(kEventWaitMs)) {
                if (!m_process.canReadLine()) {
                    return std::nullopt;
                }
            }
        }
        const QByteArray line = m_process.readLine();
        QJsonParseError error;
        const auto document = QJsonDocument::fromJson(line, &error);
        // A line that is not JSON fails the test, but the empty object is still returned so the
        // caller's loop keeps reading.
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        return document.object();
    }
    // Reads events up to the last one and returns it.
    QJsonObject endEvent() {
        // Stays empty if the program printed no events.
        QJsonObject last;
        while (auto event = nextEvent()) {
            last = *event;
        }
        return last;
    }
    // SIGINT is what Ctrl-C in a terminal sends.
    void interrupt() { ::kill(pid(), SIGINT); }
    pid_t pid() const { return static_cast<pid_t>(m_process.processId()); }
    int exitCode() {
        m_process.waitForFinished(kEventWaitMs);
        // A program killed by a signal reads as -1, so it cannot be mistaken for an exit code such
        // as 130.
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    // Reading consumes the buffered standard error, so a second call returns only what was printed
    // since the first.
    std::string errors() { return m_process.readAllStandardError().toStdString(); }

private:
    QProcess m_process;
};

bool isOpenPrompt(const QJsonObject& event, const char* dialog) {
    // A prompt event that carries an answer is not counted as open, so only the program asking for
    // the dialog triggers the test's action.
    return event["event"] == "prompt" && event["dialog"] == dialog && !event.contains("answer");
}

class LodestackProgram : public ::testing::Test {
protected:
    void SetUp() override {
        home = fs::dataFolder();
        // Each test starts with a freshly created drive dvd1.
        ASSERT_EQ(runProgram("simdrive", {"create", "dvd1"}).exitCode, 0);
    }
    // Five kinds of content: a large file, a nested one, one with a non-ASCII name and an empty
    // one. The restore and check tests compare against all of them.
    void makeSources() {
        std::string large(400000, '\0');
        for (std::size_t i = 0; i < large.size(); ++i) {
            // The bytes follow their index, so the large file is not one repeated value.
            large[i] = static_cast<char>((i * 7919) >> 5);
        }
        writeFile(sources / "photos/large.raw", large);
        writeFile(sources / "reports/2024/q1.txt", "Quarterly figures\n");
        writeFile(sources /
                      "reports/\xC3\x9C"
                      "berblick.txt",
                  "Unicode name\n");
        writeFile(sources / "empty.txt", "");
    }

    stdfs::path home;
    // This default initializer runs when the fixture is built, before SetUp sets home.
    stdfs::path sources = fs::dataFolder() / "Sources/Projects";
};

TEST_F(LodestackProgram, HandFedArchiveOfTwoCopiesRestoresEqualToTheSources) {
    makeSources();
    std::vector<stdfs::path> images;
    {
        Lodestack archive({"archive", "--json", "--device", "sim:dvd1", "--copies", "2", "--verify",
                           "--name", "Hand", sources.string()});
        QJsonObject end;
        bool discInDrive = false;
        while (auto event = archive.nextEvent()) {
            if (isOpenPrompt(*event, "TfrmWarnInsertDisc")) {
                // The written disc comes out before a blank one goes in.
                if (std::exchange(discInDrive, true)) {
                    const auto image = home / ("copy" + std::to_string(images.size()) + ".img");
                    ASSERT_EQ(runProgram("simdrive", {"take", "dvd1", image.string()}).exitCode, 0);
                    images.push_back(image);
                }
                ASSERT_EQ(runProgram("simdrive", {"insert", "dvd1", "--blank", "5"}).exitCode, 0);
            }
            end = *event;
        }
        EXPECT_EQ(archive.exitCode(), 0) << archive.errors();
        EXPECT_EQ(end["event"], "end");
        EXPECT_EQ(end["result"], "S");
        EXPECT_EQ(end["written"].toInt(), 2);
        EXPECT_EQ(end["failed"].toInt(), 0);
    }
    // The catalogue knows the job and where its file is.
    const auto listed = runProgram("lodestack", {"jobs", "--json", "Hand"});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_NE(listed.console.find("\"result\":\"S\""), std::string::npos) << listed.console;
    const auto found = runProgram("lodestack", {"search", "large.raw"});
    EXPECT_EQ(found.exitCode, 0);
    EXPECT_NE(found.console.find("photos/large.raw"), std::string::npos) << found.console;

    // The last written disc is still in the drive after the job ends. With two copies, copy0.img
    // and last.img make two images, and images[1] is the second copy.
    images.push_back(home / "last.img");
    ASSERT_EQ(runProgram("simdrive", {"take", "dvd1", images.back().string()}).exitCode, 0);
    ASSERT_EQ(images.size(), 2u);

    // The second copy, restored into a folder; Ctrl-C at the prompt for another
    // disc is how a hand-fed restore ends.
    const auto restored = home / "restored";
    stdfs::create_directories(restored);
    ASSERT_EQ(runProgram("simdrive", {"insert", "dvd1", "--image", images[1].string()}).exitCode,
              0);
    Lodestack restore({"restore", "--json", "--device", "sim:dvd1", "--to", restored.string()});
    QJsonObject end;
    while (auto event = restore.nextEvent()) {
        if (isOpenPrompt(*event, "TfrmInsertOtherDisc")) {
            // Here Ctrl-C ends the restore with exit 0 and result S, unlike Ctrl-C during an
            // archive, which ends with 130.
            restore.interrupt();
        }
        end = *event;
    }
    EXPECT_EQ(restore.exitCode(), 0) << restore.errors();
    EXPECT_EQ(end["result"], "S");
    EXPECT_EQ(end["discs"].toInt(), 1);
    // The restore recreates each source under --to at its full path minus the root, hence
    // relative_path.
    EXPECT_EQ(readTree(restored / sources.relative_path()), readTree(sources));
}

TEST_F(LodestackProgram, CheckProvesAWrittenDiscAndNamesADamagedFile) {
    makeSources();
    writeFile(sources / "notes/marked.txt", "unique-marker-of-the-check-test");
    {
        Lodestack archive(
            {"archive", "--json", "--device", "sim:dvd1", "--name", "Proof", sources.string()});
        while (auto event = archive.nextEvent()) {
            if (isOpenPrompt(*event, "TfrmWarnInsertDisc")) {
                ASSERT_EQ(runProgram("simdrive", {"insert", "dvd1", "--blank", "5"}).exitCode, 0);
            }
        }
        ASSERT_EQ(archive.exitCode(), 0) << archive.errors();
    }
    // The written disc stays in the opened tray.
    ASSERT_EQ(runProgram("simdrive", {"close", "dvd1"}).exitCode, 0);
    const auto listed = runProgram("lodestack", {"jobs", "--json", "Proof"});
    // The whole output is parsed as one object, which holds while the name filter lists a single
    // job.
    const auto job = QJsonDocument::fromJson(QByteArray::fromStdString(listed.console)).object();
    const std::string jobId = job["job"].toString().toStdString();
    // Job ids end with "-" and the job's name.
    ASSERT_TRUE(jobId.ends_with("-Proof")) << listed.console;

    const struct {
        const char* name;
        bool damage;
        int exitCode;
        const char* result;
    } cases[] = {{"intact", false, 0, "S"}, {"one flipped byte", true, 1, "F"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.damage) {
            const auto image = home / "taken.img";
            ASSERT_EQ(runProgram("simdrive", {"take", "dvd1", image.string()}).exitCode, 0);
            // The marker text is written only into marked.txt, so it picks out that file's bytes
            // in the image.
            ASSERT_NO_FATAL_FAILURE(flipByteOf(image, "unique-marker-of-the-check-test"));
            ASSERT_EQ(
                runProgram("simdrive", {"insert", "dvd1", "--image", image.string()}).exitCode, 0);
        }
        Lodestack check({"check", "--json", "--device", "sim:dvd1", "--job", jobId});
        std::vector<std::string> bad;
        QJsonObject end;
        while (auto event = check.nextEvent()) {
            if ((*event)["event"] == "bad") {
                bad.push_back((*event)["path"].toString().toStdString());
            }
            end = *event;
        }
        EXPECT_EQ(check.exitCode(), c.exitCode) << check.errors();
        EXPECT_EQ(end["result"], c.result);
        // The five source files are makeSources' four plus marked.txt; the intact disc also proves
        // its index.
        EXPECT_EQ(end["good"].toInt(), c.damage ? 5 : 6);  // five sources and the index
        EXPECT_EQ(end["unreadable"].toInt(), 0);
        const std::string marked = (sources / "notes/marked.txt").relative_path().string();
        EXPECT_EQ(bad, c.damage ? std::vector<std::string>{marked} : std::vector<std::string>{});
    }
}

TEST_F(LodestackProgram, CtrlCWhilePlanningEndsTheJobAsFailed) {
    // 3000 files in 30 folders, 100 each, make planning take long enough for the interrupt to land
    // before a disc is asked for.
    for (int i = 0; i < 3000; ++i) {
        writeFile(sources / ("folder" + std::to_string(i % 30)) / ("f" + std::to_string(i)), "x");
    }
    Lodestack archive({"archive", "--json", "--device", "sim:dvd1", sources.string()});
    QJsonObject end;
    bool interrupted = false;
    while (auto event = archive.nextEvent()) {
        if (!interrupted && (*event)["event"] == "job") {
            archive.interrupt();
            interrupted = true;
        }
        // A disc prompt means the interrupt came too late to test planning.
        ASSERT_FALSE(isOpenPrompt(*event, "TfrmWarnInsertDisc")) << "a disc was asked for";
        end = *event;
    }
    EXPECT_TRUE(interrupted);
    EXPECT_EQ(archive.exitCode(), 130);
    // The end event repeats the exit status the process returns.
    EXPECT_EQ(end["exit"].toInt(), 130);
    EXPECT_EQ(end["result"], "F");
    EXPECT_EQ(end["written"].toInt(), 0);
    EXPECT_TRUE(end["ended"].toBool());
}

// Ended at once while kilnwrite writes: the writer goes with lodestack instead of
// finishing a disc that no job records.
TEST_F(LodestackProgram, SecondCtrlCEndsTheToolsOfTheJobWithTheProgram) {
    // A CD written at 4X by a drive that keeps the disc's pace: some 15 s of writing.
    writeFile(home / "Setting.ini", "[Burn]\nCDBurnSpeed=4X\n");
    writeFile(sources / "large.raw", test_support::randomBytes(10'000'000, 3));
    // The drive keeps the disc's pace, so writing lasts long enough to be interrupted.
    ASSERT_EQ(runProgram("simdrive", {"speed", "dvd1", "emulate"}).exitCode, 0);
    Lodestack archive(
        {"archive", "--json", "--device", "sim:dvd1", "--disc", "CD", sources.string()});
    bool discInserted = false;
    std::vector<pid_t> tools;
    while (auto event = archive.nextEvent()) {
        if (isOpenPrompt(*event, "TfrmWarnInsertDisc")) {
            ASSERT_EQ(runProgram("simdrive", {"insert", "dvd1", "--blank", "2"}).exitCode, 0);
            discInserted = true;
        }
        // The program's children are recorded once writing shows progress, before the first
        // Ctrl-C, so the writer's pids are known even after lodestack has ended.
        if (discInserted && tools.empty() && (*event)["event"] == "progress" &&
            (*event)["percent"].toInt() > 0) {
            tools = test_support::childrenOf(archive.pid());
            archive.interrupt();
        }
        // The second Ctrl-C once the first was taken: two at once may arrive as one.
        if ((*event)["event"] == "notice" &&
            (*event)["text"].toString().startsWith("Ending the job")) {
            // This fires on each notice that starts this way, so every such notice gets another
            // SIGINT.
            archive.interrupt();
        }
    }
    EXPECT_EQ(archive.exitCode(), 130) << archive.errors();
    ASSERT_FALSE(tools.empty()) << "the writer was not seen at work";
    // Each recorded tool must be gone within 5 s, not just lodestack itself.
    EXPECT_TRUE(test_support::allEndWithin(tools, std::chrono::seconds(5)));
    const auto listed = runProgram("lodestack", {"jobs", "--json"});
    EXPECT_NE(listed.console.find("\"result\":\"F\""), std::string::npos)
        << "the job is recorded as failed at once: " << listed.console;
}

// arguments may hold the placeholder SOURCES; named is text that standard error must contain.
struct UsageCase {
    std::vector<std::string> arguments;
    std::string named;
};

class LodestackUsage : public LodestackProgram, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(LodestackUsage, ExitsTwoNamingTheArgument) {
    makeSources();
    auto arguments = GetParam().arguments;
    for (auto& argument : arguments) {
        // Only the first SOURCES in each argument is replaced, for example within
        // "image:SOURCES/photos/large.raw".
        if (const auto at = argument.find("SOURCES"); at != std::string::npos) {
            argument.replace(at, std::string_view("SOURCES").size(), sources.string());
        }
    }
    Lodestack run(arguments);
    // Bad usage exits 2, apart from a failed job, which exits 1.
    EXPECT_EQ(run.exitCode(), 2);
    const std::string errors = run.errors();
    EXPECT_NE(errors.find(GetParam().named), std::string::npos) << errors;
}

// The expected text is not always the argument itself: a device given as one image file must name
// the "images:FOLDER" form, and a folder without images reports "holds no image".
INSTANTIATE_TEST_SUITE_P(
    Cases, LodestackUsage,
    ::testing::Values(
        UsageCase{{"archive", "--device", "sim:nodrive", "SOURCES"}, "sim:nodrive"},
        UsageCase{{"archive", "--device", "/dev/sr99", "SOURCES"}, "/dev/sr99"},
        UsageCase{{"archive", "--device", "sim:dvd1", "SOURCES", "/no/such/source"},
                  "/no/such/source"},
        UsageCase{{"archive", "--device", "sim:dvd1", "--disc", "LD", "SOURCES"}, "LD"},
        UsageCase{{"restore", "--device", "sim:dvd1", "--to", "/no/such/folder"},
                  "/no/such/folder"},
        UsageCase{{"restore", "--device", "sim:nodrive", "--old-place"}, "sim:nodrive"},
        UsageCase{{"archive", "--device", "images:/no/such/folder", "SOURCES"}, "/no/such/folder"},
        UsageCase{{"archive", "--device", "image:SOURCES/photos/large.raw", "SOURCES"},
                  "images:FOLDER"},
        UsageCase{{"restore", "--device", "images:SOURCES", "--old-place"}, "holds no image"},
        UsageCase{{"restore", "--device", "image:/no/such.img", "--old-place"}, "/no/such.img"},
        UsageCase{{"report", "20261213000000-NoSuchJob"}, "20261213000000-NoSuchJob"},
        UsageCase{{"check", "--device", "sim:nodrive"}, "sim:nodrive"},
        UsageCase{{"check", "--device", "sim:dvd1", "--job", "20261213000000-NoSuchJob"},
                  "20261213000000-NoSuchJob"}));

}  // namespace
}  // namespace lodestack::console
