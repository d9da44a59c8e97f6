// Counting and listing follow the planner's skip rule; the source list keeps no
// entry inside another.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "app/archive/screen/folder_listing.h"
#include "app/archive/screen/source_counter.h"
#include "app/archive/screen/source_list.h"
#include "platform/fs/folders.h"
#include "tests/support/files.h"

namespace lodestack::corvath {
namespace {

namespace stdfs = std::filesystem;
using test_support::writeFile;

// One megabyte, 1024 × 1024 bytes. The file sizes and the largestWholeFile limits below are all
// measured against it.
constexpr std::uint64_t kMb = 1048576;

class ArchiveScreenCounting : public testing::Test {
protected:
    void SetUp() override {
        // m_root is named after the running test, so each test starts on its own folder under the
        // data folder.
        stdfs::create_directories(m_root);
        for (const char* name : {"Data/a.bin", "Data/sub/b.bin", "Data/.hidden"}) {
            // Three regular files of 1 MB each; .hidden shows that dot files are still counted.
            writeFile(m_root / name, std::string(kMb, 'x'));
        }
        // What the planner skips: a FIFO, links to a file and to a folder, a socket.
        ASSERT_EQ(mkfifo((m_root / "Data/pipe").c_str(), 0600), 0);
        stdfs::create_symlink(m_root / "Data/a.bin", m_root / "Data/link");
        stdfs::create_directory_symlink(m_root / "Data/sub", m_root / "Data/dirlink");
        bindSocket(m_root / "Data/sock");
    }

    void bindSocket(const stdfs::path& path) {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies at most one byte less than sun_path, so the terminator left by the
        // zero-initialised address survives even a long path.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }

    // Builds a fresh counter for each call, so limits and progress do not carry over from one call
    // to the next. found, when given, receives count's return value.
    CountTotals count(const std::string& path, CountLimits limits = {}, bool* found = nullptr) {
        const SourceCounter counter(limits, m_cancelled);
        CountTotals totals;
        const bool ok = counter.count(path, totals);
        if (found) {
            *found = ok;
        }
        return totals;
    }

    stdfs::path m_root =
        fs::dataFolder() / testing::UnitTest::GetInstance()->current_test_info()->name();
    std::atomic<bool> m_cancelled{false};
};

TEST_F(ArchiveScreenCounting, CountsRegularFilesOnlyHiddenIncludedLinksAndSpecialFilesSkipped) {
    bool found = false;
    const auto totals = count((m_root / "Data").string(), {}, &found);
    EXPECT_TRUE(found);
    // Only a.bin, sub/b.bin and .hidden count. The FIFO, both links and the socket add nothing,
    // and sub is not entered a second time through dirlink.
    EXPECT_EQ(totals.files, 3u);
    EXPECT_EQ(totals.bytes, 3 * kMb);
    EXPECT_FALSE(totals.fileTooLarge);
}

TEST_F(ArchiveScreenCounting, PathsThatAreMissingOrSkippedCountNothing) {
    // A missing path, a link to a file, a link to a folder and a FIFO all make count return false
    // with zero totals. A plain file returns true with its own size.
    for (const char* name : {"Data/none", "Data/link", "Data/dirlink", "Data/pipe"}) {
        bool found = true;
        const auto totals = count((m_root / name).string(), {}, &found);
        EXPECT_FALSE(found) << name;
        EXPECT_EQ(totals.files, 0u) << name;
    }
    bool found = false;
    EXPECT_EQ(count((m_root / "Data/a.bin").string(), {}, &found).bytes, kMb);
    EXPECT_TRUE(found);
}

TEST_F(ArchiveScreenCounting, AFileLargerThanOneDiscIsFlaggedOnlyWhileSplittingIsOff) {
    const auto path = (m_root / "Data").string();
    // Flagging needs a file strictly larger than the limit. With 1 MB files, a limit one byte
    // short flags them and a limit of exactly 1 MB does not.
    EXPECT_TRUE(count(path, {kMb - 1}).fileTooLarge);
    EXPECT_FALSE(count(path, {kMb}).fileTooLarge);  // exactly one disc fits
    EXPECT_FALSE(count(path, {std::nullopt}).fileTooLarge);
}

TEST_F(ArchiveScreenCounting, ACancelledSelectionStopsAndSaysSo) {
    const SourceCounter counter({}, m_cancelled);
    // Cancelled is set before the call, so the loop breaks before the first path and nothing is
    // found.
    m_cancelled = true;
    const auto counted = countSelection({(m_root / "Data").string()}, counter, m_cancelled);
    EXPECT_TRUE(counted.cancelled);
    EXPECT_TRUE(counted.found.empty());
}

TEST_F(ArchiveScreenCounting, SelectionKeepsWhatEachFoundPathHolds) {
    const SourceCounter counter({}, m_cancelled);
    // The missing "gone" is skipped in both found and perPath, so perPath[1] is a.bin's own
    // totals.
    const auto counted = countSelection({(m_root / "Data/sub").string(), (m_root / "gone").string(),
                                         (m_root / "Data/a.bin").string()},
                                        counter, m_cancelled);
    ASSERT_EQ(counted.found.size(), 2u);
    EXPECT_EQ(counted.perPath[0].files, 1u);
    EXPECT_EQ(counted.perPath[1].bytes, kMb);
    EXPECT_EQ(counted.totals.files, 2u);
}

// Progress is published in batches; once the count ends it must show every file,
// whether the batch was cut by a folder's end or filled within a large folder.
TEST_F(ArchiveScreenCounting, ProgressEndsAtEveryFileCounted) {
    // 5,000 files in a single folder: a full batch of 4,096 is published inside it, and the
    // remaining 904 are published when the folder ends.
    for (int n = 0; n < 5000; ++n) {
        writeFile(m_root / "Many" / ("f" + std::to_string(n)), "");
    }
    const SourceCounter counter({}, m_cancelled);
    const auto counted = countSelection(
        {(m_root / "Many").string(), (m_root / "Data").string(), (m_root / "Data/a.bin").string()},
        counter, m_cancelled);
    // 5,000 from Many, 3 from Data (a.bin and .hidden in Data, b.bin from sub) and 1 for a.bin
    // counted on its own.
    EXPECT_EQ(counted.totals.files, 5004u);
    EXPECT_EQ(counter.filesSeen(), counted.totals.files);
}

TEST_F(ArchiveScreenCounting, ListingShowsFoldersFirstSortedWithoutCaseAndSkipsWhatTheCountSkips) {
    for (const char* name :
         {"List/b.txt", "List/A.txt", "List/c.txt", "List/Zed/x", "List/alpha/x"}) {
        writeFile(m_root / name, "x");
    }
    ASSERT_EQ(mkfifo((m_root / "List/fifo").c_str(), 0600), 0);
    stdfs::create_symlink(m_root / "List/b.txt", m_root / "List/link");
    const auto listed = listFolder((m_root / "List").string(),
                                   [](const std::string& path) { return path.ends_with("c.txt"); });
    ASSERT_TRUE(listed);
    std::vector<std::string> names;
    for (const auto& entry : *listed) {
        names.push_back(displayName(entry.path) + (entry.isFolder ? "/" : ""));
    }
    // Folders come before files, and each group is sorted without regard to case ("alpha" before
    // "Zed", "A.txt" before "b.txt"). The FIFO and the link are not shown.
    EXPECT_EQ(names, (std::vector<std::string>{"alpha/", "Zed/", "A.txt", "b.txt"}));
    // A folder that cannot be opened yields an empty result, not an empty list.
    EXPECT_FALSE(listFolder((m_root / "missing").string(), {}));
}

TEST(ArchiveScreenFolderListing, OpticalMountPointsAreFoundByFileSystemOrDevice) {
    // Lines in the kernel's mountinfo format, where "\040" escapes a space in the mount point. The
    // file system type and the source device follow the " - " separator.
    const std::string mountInfo =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 11:0 / /media/ann/My\\040Disc ro,nosuid - iso9660 /dev/sr0 ro\n"
        "41 22 11:1 / /mnt/bd ro - udf /dev/loop3 ro\n"
        "42 22 11:2 / /mnt/raw ro - vfat /dev/sr1 ro\n"
        "43 22 0:5 / /proc rw - proc proc rw\n";
    // Kept by type iso9660 or udf, or by an /dev/sr device even under vfat. The ext4 root and
    // /proc are left out.
    const auto points = opticalMountPoints(mountInfo);
    EXPECT_EQ(points,
              (std::set<std::string, std::less<>>{"/media/ann/My Disc", "/mnt/bd", "/mnt/raw"}));
}

TEST(ArchiveScreenFolderListing, TheTopNodesAreTheRootAndTheHomeFolder) {
    EXPECT_EQ(topFolders("/home/ann").size(), 2u);
    // When home is the root itself, a single node covers both.
    EXPECT_EQ(topFolders("/").size(), 1u);  // no second node for the same folder
}

TEST(ArchiveScreenSourcePaths, InsideMeansBelowAFolderBoundary) {
    const struct {
        const char* path;
        const char* folder;
        bool inside;
    } cases[] = {
        {"/x/Data/a.txt", "/x/Data", true},
        {"/x/Database", "/x/Data", false},
        {"/x/Data", "/x/Data", false},
        {"/x", "/", true},
        {"/", "/", false},
        {"/x/Data/a/b", "/x/Data", true},
    };
    // The cases include a sibling that merely shares the prefix, a folder tested against itself,
    // and the root holding a top-level entry.
    for (const auto& c : cases) {
        EXPECT_EQ(liesInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
    }
    EXPECT_EQ(parentFolder("/x/Data"), "/x");
    EXPECT_EQ(parentFolder("/x"), "/");
    EXPECT_EQ(parentFolder("/"), "");
}

TEST(ArchiveScreenSourceList, AddingAFolderDropsTheEntriesBelowItAndKeepsItsNeighbours) {
    SourceList list;
    list.add({"/x/Data/a.txt", "/x/Database", "/y"});
    // Only the entry below "/x/Data" is dropped. "/x/Database" and "/y" stay, and the new folder
    // is appended after them.
    const auto dropped = list.add({"/x/Data"});
    EXPECT_EQ(dropped, std::vector<std::string>{"/x/Data/a.txt"});
    EXPECT_EQ(list.entries(), (std::vector<std::string>{"/x/Database", "/y", "/x/Data"}));
    EXPECT_TRUE(list.covers("/x/Data/deep/file"));
    // "/x/Dat" is only a prefix of a listed folder, so it is not covered.
    EXPECT_FALSE(list.covers("/x/Dat"));
    list.remove({"/y"});
    EXPECT_FALSE(list.covers("/y"));
}

TEST(ArchiveScreenSourceList, NewcomersNeverCountAFileTwice) {
    SourceList list;
    list.add({"/x/Data"});
    // Already listed, below a listed entry, below another chosen path, chosen twice.
    const auto fresh =
        list.newcomers({"/x/Data", "/x/Data/a", "/home/ann/doc", "/home/ann", "/z", "/z"});
    // Of the six paths only "/home/ann" and the first "/z" survive. "/home/ann/doc" goes because
    // "/home/ann" is chosen too, even though it comes later.
    EXPECT_EQ(fresh, (std::vector<std::string>{"/home/ann", "/z"}));
}

}  // namespace
}  // namespace lodestack::corvath
