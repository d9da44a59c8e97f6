// kilnwrite on an image file: libburn's stdio: pseudo-drive stands in for a blank
// disc of the job's class, is written and verified for real, and is never
// overwritten.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "discfs/disc_file_system.h"
#include "platform/fs/file_io.h"
#include "platform/fs/folders.h"
#include "platform/text/text.h"
#include "tests/support/files.h"
#include "tests/support/processes.h"
#include "tools/kilnwrite/tests/kilnwrite_fixture.h"

namespace lodestack::kilnwrite::testing {
namespace {

namespace fsys = std::filesystem;
using Reports = std::vector<Report>;

// Each run names its stdio: target directly and asks for the tray at the end, so every successful
// sequence here ends with TrayOpen before OK.
class KilnwriteImageFileTest : public KilnwriteTest {
protected:
    // The target goes to the program unchanged, so tests can hand in stdio: targets that are not
    // usable image files.
    RunResult runOnImage(const fsys::path& discList, const std::string& target) {
        return run({"--caller", kCaller, "--source", discList.string(), "--target", target,
                    "--endtrayopen", "true"});
    }
    // The reports with the DiscType's free megabytes (the file system's) left out.
    static Reports withoutFreeSpace(Reports reports) {
        // Only the value is cleared. The key, which carries the disc type's name, is still
        // compared, and the other reports pass through unchanged.
        for (Report& report : reports) {
            if (report.item == "DiscType") {
                report.value.clear();
            }
        }
        return reports;
    }

    // What the image's folder holds besides the image.
    std::vector<std::string> othersBesideTheImage() const {
        std::vector<std::string> names;
        // Lists only the folder's direct entries. directory_iterator throws if the folder does not
        // exist, so callers create it first.
        for (const auto& entry : fsys::directory_iterator(m_image.parent_path())) {
            if (entry.path() != m_image) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    // Every test here writes to this one path, and the tests that write to it create its folder
    // first.
    fsys::path m_image = fs::dataFolder() / "images" / "20240131235959-Test-001.img";
};

TEST_F(KilnwriteImageFileTest, WritesAndVerifiesTheImageWithTheUsualReports) {
    fsys::create_directories(m_image.parent_path());
    // Every successful write ends with these reports, after any emulation pass.
    const Reports written{{"Burning", "Start", "Backup-001"},
                          {"Burn", "Progress", "100"},
                          {"Verifying", "Start", "Backup-001"},
                          {"Verify", "Progress", "100"},
                          {"", "TrayOpen", ""},
                          {"", "OK", ""}};
    // Three runs over the same image path: two disc classes, and a test write ahead of the real
    // one.
    const struct {
        const char* options;
        Reports before;  // after the DiscType report
    } cases[] = {
        {"Disc=CD", {}},
        {"Disc=BD DL", {}},
        {"Option=EmulateBurn",
         {{"Emulating", "Start", "Backup-001"}, {"Emulate", "Progress", "100"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        // An existing image is never overwritten. Without this removal, each case after the first
        // would end with Not blank.
        fsys::remove(m_image);
        const RunResult result =
            runOnImage(writeDiscList({c.options, "Label=Backup-001", "Option=Verify"}),
                       "stdio:" + m_image.string());
        // The DiscType report carries Image file whatever class the list asks for. Its megabyte
        // value is blanked by withoutFreeSpace.
        Reports expected{{"Image file", "DiscType", ""}};
        expected.insert(expected.end(), c.before.begin(), c.before.end());
        expected.insert(expected.end(), written.begin(), written.end());
        EXPECT_EQ(withoutFreeSpace(result.milestones()), expected) << result.console;
    }

    // This reads back what the last case left behind, so an emulated pass followed by the real
    // write must still yield a complete file system.
    auto disc = discfs::openDisc(m_image.string());
    ASSERT_TRUE(disc) << disc.error().message;
    EXPECT_EQ((*disc)->volumeLabel(), "Backup-001");
    // A file from the fixture's source tree, read in full and compared byte for byte.
    auto file = (*disc)->openFile("job/docs/deep/b.bin");
    ASSERT_TRUE(file);
    std::string bytes((*file)->size(), '\0');
    ASSERT_TRUE((*file)->read(0, std::as_writable_bytes(std::span(bytes))));
    EXPECT_EQ(bytes, std::string(300000, 'b'));
}

TEST_F(KilnwriteImageFileTest, TargetsThatAreNoImageFileAreRefused) {
    const auto list = writeDiscList({});
    fsys::create_directories(m_work / "a-folder.img");
    ASSERT_EQ(::mkfifo((m_work / "pipe.img").c_str(), 0600), 0);
    // Five targets: a path in a folder that does not exist, a folder, a FIFO, a relative path and
    // an empty one. Each must produce the Target error and nothing else.
    for (const std::string& target :
         {"stdio:" + (m_work / "no-such-folder" / "x.img").string(),
          "stdio:" + (m_work / "a-folder.img").string(), "stdio:" + (m_work / "pipe.img").string(),
          std::string("stdio:relative.img"), std::string("stdio:")}) {
        EXPECT_EQ(runOnImage(list, target).reports, (Reports{{"", "Error", "Target"}})) << target;
    }
    // Refusing the first target must not create its missing parent folder.
    EXPECT_FALSE(fsys::exists(m_work / "no-such-folder"));
}

TEST_F(KilnwriteImageFileTest, AnImageThatHoldsDataIsNotBlankAndKept) {
    fsys::create_directories(m_image.parent_path());
    // Content that is not a blank image. The run must leave it exactly as it was, and the console
    // must name the image.
    ASSERT_TRUE(fs::writeFileAtomically(m_image, "an earlier archive"));
    const RunResult result = runOnImage(writeDiscList({}), "stdio:" + m_image.string());
    EXPECT_EQ(result.last(), (Report{"", "Error", "Not blank",
                                     "stdio:" + m_image.string() +
                                         " holds an image already; it is never overwritten"}));
    EXPECT_NE(result.console.find(m_image.string()), std::string::npos) << result.console;
    EXPECT_EQ(fs::readFileBytes(m_image).value(), "an earlier archive");
}

TEST_F(KilnwriteImageFileTest, AFailedWriteLeavesNoSpoiledImage) {
    fsys::create_directories(m_image.parent_path());
    // Answers 1 to every report. On the report that burning has started, it deletes a listed
    // source file, so the write fails part way.
    m_window->answerWith([this](const bus::Message& message, bus::Endpoint&) {
        const auto report = test_support::decodeReport(message);
        if (report && report->key == "Burning" && report->item == "Start") {
            fsys::remove(m_sources / "top.dat");
        }
        return 1;
    });
    const RunResult result = runOnImage(writeDiscList({}), "stdio:" + m_image.string());
    EXPECT_EQ(result.last().value, "System") << result.console;
    // value2 carries the cause: the deleted file's path, followed by the open error.
    EXPECT_NE(result.last().value2.find((m_sources / "top.dat").string() + "\": cannot be opened"),
              std::string::npos)
        << "the cause goes with the report: " << result.last();
    // A failed write removes the image instead of leaving a partial one under the disc's name.
    EXPECT_FALSE(fsys::exists(m_image));
}

// Killed before the disc is complete, as by kill -9 or with a front end that died:
// nothing under the disc's name blocks the next attempt or passes for a disc, and
// the next attempt removes what the dead writer left. (An image file is written
// faster than its progress is told; its verification is where it is caught.)
TEST_F(KilnwriteImageFileTest, AWriterKilledMidwayLeavesNoImageAndTheRetryWritesIt) {
    fsys::create_directories(m_image.parent_path());
    const fsys::path large = m_sources / "large.bin";
    // Four million random bytes make the verification long enough to report a progress of 1 before
    // it ends.
    test_support::writeFile(large, test_support::randomBytes(4'000'000, 5));
    const auto list = writeDiscList(
        {"DATA=job/large.bin<" + text::escapeLineSafePath(large.string()), "Option=Verify"});
    bool killed = false;
    m_window->answerWith([&killed](const bus::Message& message, bus::Endpoint&) {
        const auto report = test_support::decodeReport(message);
        // The flag limits the kill to the first Verify report of 1. Later reports just get the
        // answer 1.
        if (!killed && report && report->key == "Verify" && report->value == "1") {
            // kilnwrite is found among this test process's children by its program name. SIGKILL
            // gives it no chance to clean up.
            for (const pid_t child : test_support::childrenOf(::getpid())) {
                if (test_support::programName(child) == "kilnwrite") {
                    killed = ::kill(child, SIGKILL) == 0;
                }
            }
        }
        return 1;
    });
    runOnImage(list, "stdio:" + m_image.string());
    ASSERT_TRUE(killed) << "no verification progress was seen";
    EXPECT_FALSE(fsys::exists(m_image));
    // Exactly one other entry must exist: the partial file the dead writer left under another
    // name.
    EXPECT_EQ(othersBesideTheImage().size(), 1u) << "the dead writer's partial image";

    // The retry must succeed despite that leftover and must remove it, as the last check shows.
    const RunResult retry = runOnImage(list, "stdio:" + m_image.string());
    EXPECT_EQ(retry.last(), (Report{"", "OK", ""})) << retry.console;
    auto disc = discfs::openDisc(m_image.string());
    ASSERT_TRUE(disc) << disc.error().message;
    EXPECT_TRUE((*disc)->openFile("job/large.bin"));
    EXPECT_TRUE(othersBesideTheImage().empty());
}

}  // namespace
}  // namespace lodestack::kilnwrite::testing
