// A folder tree planned by the real tallyman (with a file split over discs), written
// by kilnwrite onto virtual discs, read back by our disc reader and by 7z: every
// file, rejoined from its segments, equals its source.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <map>

#include "discfs/disc_file_system.h"
#include "platform/fs/file_io.h"
#include "platform/fs/folders.h"
#include "platform/text/text.h"
#include "tests/support/disc_tree.h"
#include "tests/support/files.h"
#include "tools/kilnwrite/tests/kilnwrite_fixture.h"

namespace lodestack::kilnwrite::testing {
namespace {

namespace fsys = std::filesystem;
using Files = std::map<std::string, std::string>;  // path below the source root -> bytes
using test_support::randomBytes;

// Path of a built program in the folder named by the LODESTACK_PROGRAM_DIR environment variable.
std::string program(const char* name) {
    return std::string(std::getenv("LODESTACK_PROGRAM_DIR")) + "/" + name;
}

// Runs a command through the shell and returns its exit status, or -1 when it did not exit
// normally, for example when a signal ended it.
int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Single quotes keep spaces in paths from splitting shell words.
std::string quoted(const fsys::path& path) {
    return "'" + path.string() + "'";
}

TEST_F(KilnwriteTest, PlannedDiscsReadBackEqualToTheirSources) {
    if (!fsys::exists(program("tallyman"))) {
        GTEST_SKIP() << "tallyman is not built";
    }
    const fsys::path src = fs::dataFolder() / "plan-src";
    // big.bin is 5 MiB + 123 bytes. With a DiscSize of 2 MiB (2097152) and SplitFile = YES it must
    // be split, which takes at least three discs. The other names carry the list's '<' separator,
    // a percent sequence, blanks at both ends and an empty file through planning and writing.
    const Files sources{
        {"docs/a.txt", "alpha\n"},
        {"docs/sub/b.bin", randomBytes(200000, 1)},
        {"big.bin", randomBytes(5 * 1024 * 1024 + 123, 2)},
        {"we<ird %41 name.txt", "odd"},
        {" padded name ", "line readers trim blanks at both ends"},
        {"empty.txt", ""},
    };
    for (const auto& [path, bytes] : sources) {
        fsys::create_directories((src / path).parent_path());
        ASSERT_TRUE(fs::writeFileAtomically(src / path, bytes));
    }
    const fsys::path job = m_work / "20240131235959-Plan.txt";
    ASSERT_TRUE(text::writeUtf16LeLines(
        job, {"DiscTitle = 20240131235959-Plan", "Label = 20240131235959-Plan", "Disc = CD",
              "DiscSize = 2097152", "SplitFile = YES", "FileLessNoSplit = 0",
              "DiscSpaceLessNoSplit = 0", "IndexFile = NO", "Option = Verify", "FileSystem = UDF",
              "ArchivePath = " + text::escapeLineSafePath(src.string())}));
    // tallyman's exit status is taken as the number of disc lists it wrote into m_work.
    const int discs =
        shell(program("tallyman") + " --target " + quoted(m_work) + " --source " + quoted(job));
    ASSERT_GE(discs, 3);

    Files byDiscfs;
    Files by7z;
    for (int disc = 1; disc <= discs; ++disc) {
        char list[64];
        // Disc lists are numbered from 1 with three digits. For example, disc 2 reads
        // 20240131235959-Plan002.txt.
        std::snprintf(list, sizeof list, "20240131235959-Plan%03d.txt", disc);
        // Each disc gets a fresh blank, and takeDisc below saves the written disc as an image file
        // for both readers.
        ASSERT_TRUE(m_drive->insertBlank(2, std::nullopt));
        const RunResult result = runOn(m_work / list);
        ASSERT_EQ(result.last(), (Report{"", "OK", ""})) << list << "\n" << result.console;
        const fsys::path image = m_work / ("disc" + std::to_string(disc) + ".img");
        ASSERT_TRUE(m_drive->takeDisc(image));

        auto device = discfs::openBlockFile(image, image.string());
        ASSERT_TRUE(device);
        auto fileSystem = discfs::openFileSystem(*device);
        ASSERT_TRUE(fileSystem) << fileSystem.error().message;
        EXPECT_EQ((*fileSystem)->kind(), discfs::FileSystemKind::Udf);
        byDiscfs.merge(test_support::readDiscTree(**fileSystem));

        const fsys::path extracted = m_work / ("x" + std::to_string(disc));
        ASSERT_EQ(shell("7z x -y -o" + quoted(extracted) + " " + quoted(image) + " >/dev/null"), 0);
        for (auto& [path, bytes] : test_support::readTree(extracted)) {
            by7z[path] = std::move(bytes);
        }
    }
    // Files sit on the disc under their full source path without the leading slash. For example,
    // /tmp/w/plan-src becomes tmp/w/plan-src/.
    const std::string rootOnDisc = src.string().substr(1) + "/";
    // Segments of the split file are rejoined before each reader's result is compared with the
    // sources.
    EXPECT_EQ(test_support::rejoinSegments(byDiscfs, rootOnDisc), sources);
    EXPECT_EQ(test_support::rejoinSegments(by7z, rootOnDisc), sources);
}

}  // namespace
}  // namespace lodestack::kilnwrite::testing
