/*
 * Tests retryFailedFile and restoredSplitPath against a FakeDisc, with files under
 * LODESTACK_HOME/retry. The fixture makes temp and out folders there, and request builds a special
 * path request whose destination is out. The cases cover whole, unreadable, stalled and missing
 * files, proof against the disc's SHA256SUMS list, an empty file, a file past 4 GiB that must stay
 * sparse, and split segments that are joined only once the set is complete.
 */
#include "app/restore/job/failed_file_retry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "app/restore/tests/fake_disc.h"
#include "discfs/device/read_faults.h"
#include "discfs/device/timed_block_device.h"
#include "platform/checksums/checksums.h"
#include "tests/support/files.h"

namespace lodestack::corvath {
namespace {

namespace stdfs = std::filesystem;
using test_support::readFile;
using test_support::writeFile;
using testing::FakeDisc;
using testing::kFakeDevice;

std::string discPath(const std::string& path) {
    // A source path is the fake device name, then ":/", then the path on the disc.
    return std::string(kFakeDevice) + ":/" + path;
}

std::shared_ptr<discfs::BlockDevice> memoryDevice(const std::string& content) {
    // The string's bytes are copied into a memory block device so that fault wrappers can be
    // placed over it.
    std::vector<std::byte> bytes(content.size());
    std::memcpy(bytes.data(), content.data(), content.size());
    return std::make_shared<discfs::MemoryBlockDevice>(std::move(bytes));
}

class FailedFileRetry : public ::testing::Test {
protected:
    void SetUp() override {
        // LODESTACK_HOME must be set before the tests run.
        m_root = stdfs::path(std::getenv("LODESTACK_HOME")) / "retry";
        stdfs::create_directories(m_root / "temp");
        stdfs::create_directories(m_root / "out");
    }

    RetryRequest request(const std::string& onDisc, std::uint64_t size, const stdfs::path& target) {
        // The file size is given separately from the content, so each test states the size the
        // retry should expect.
        RetryRequest made;
        made.record.fileSize = size;
        made.record.discTitle = "20240131235959-Tax papers-002";
        made.record.sourcePath = discPath(onDisc);
        made.record.targetPath = target.string();
        made.mode = RestoreMode::SpecialPath;
        made.destination = (m_root / "out").string();
        return made;
    }

    stdfs::path m_root;
    FakeDisc m_disc;
};

// A 200 KiB file spans four blocks, the last one short.
std::string blocksOfText() {
    std::string content;
    // Stops at the first length of at least 204,800 bytes, so the text runs a little past 200 KiB.
    for (int i = 0; content.size() < 200 * 1024; ++i) {
        content += "line " + std::to_string(i) + "\n";
    }
    return content;
}

TEST_F(FailedFileRetry, CopiesWholeFilesAndRemovesWhatACutReadLeft) {
    const std::string content = blocksOfText();
    // One unreadable byte at offset 100000, the range being [100000, 100001).
    const auto unreadable = discfs::withReadFaults(
        memoryDevice(content),
        std::make_shared<discfs::RangeReadFaults>(std::vector<discfs::FaultRange>{
            {100000, 100001, {discfs::ReadFault::Unreadable, {}}}}));
    // A drive that stops answering: the timed read gives up after its polls.
    const auto stalled = std::make_shared<discfs::TimedBlockDevice>(
        discfs::withReadFaults(
            memoryDevice(content),
            std::make_shared<discfs::RangeReadFaults>(std::vector<discfs::FaultRange>{
                {70000, 70001, {discfs::ReadFault::Stalled, std::chrono::seconds(30)}}})),
        discfs::TimedReadPolicy{3, std::chrono::milliseconds(20)});
    m_disc.addFile("a/whole.txt", content);
    m_disc.addDeviceFile("a/unreadable.txt", unreadable);
    m_disc.addDeviceFile("a/stalled.txt", stalled);

    struct Case {
        const char* onDisc;
        bool succeeded;
    };
    for (const Case& c : {Case{"a/whole.txt", true}, Case{"a/unreadable.txt", false},
                          Case{"a/stalled.txt", false}, Case{"a/missing.txt", false}}) {
        SCOPED_TRACE(c.onDisc);
        const auto target = m_root / "out" / stdfs::path(c.onDisc).filename();
        // Each target starts with an older partial copy; success must replace it and failure must
        // remove it.
        writeFile(target, "an older partial copy");
        const auto result =
            retryFailedFile(request(c.onDisc, content.size(), target), m_disc.opener());
        EXPECT_EQ(result.succeeded, c.succeeded) << result.problem;
        // For a plain file countedAsFile follows success; a retried split segment is not counted.
        EXPECT_EQ(result.countedAsFile, c.succeeded);
        if (c.succeeded) {
            EXPECT_EQ(readFile(target), content);
        } else {
            EXPECT_FALSE(result.problem.empty());
        }
    }
    // Checks that the failed reads left no partial file behind.
    EXPECT_FALSE(stdfs::exists(m_root / "out" / "unreadable.txt"));
    EXPECT_FALSE(stdfs::exists(m_root / "out" / "stalled.txt"));
}

std::string sumsOf(const std::string& path, const std::string& content) {
    // Builds one list line, the SHA-256 of content followed by path.
    checksums::Sha256 hash;
    hash.update(std::as_bytes(std::span(content)));
    return checksums::sumsLine(hash.finish(), path);
}

// A file that failed because its bytes differ from the disc's list must not come
// back unproven when the disc returns.
TEST_F(FailedFileRetry, FileOfADiscWithChecksumsIsProvenBeforeItCounts) {
    const std::string content = blocksOfText();
    // A name with a backslash and a newline checks that escaped names in the list still match.
    const std::string odd = "a/back\\slash\nand line.txt";
    const struct {
        const char* name;
        std::string onDisc;
        std::string list;  // empty: the disc carries none
        bool succeeded;
    } cases[] = {
        {"matches", "a/good.txt", sumsOf("a/other.txt", "x") + sumsOf("a/good.txt", content), true},
        {"escaped name matches", odd, sumsOf(odd, content), true},
        {"differs", "a/rotten.txt", sumsOf("a/rotten.txt", content + "!"), false},
        {"not listed", "a/new.txt", sumsOf("a/other.txt", "x"), true},
        {"disc without list", "a/old.txt", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDisc disc;
        disc.addFile(c.onDisc, content);
        if (!c.list.empty()) {
            disc.addFile(".lodestack/SHA256SUMS", c.list);
        }
        const auto target = m_root / "out" / "proven.txt";
        // Removed first so that exists reflects only this case.
        stdfs::remove(target);
        const auto result =
            retryFailedFile(request(c.onDisc, content.size(), target), disc.opener());
        EXPECT_EQ(result.succeeded, c.succeeded) << result.problem;
        EXPECT_EQ(stdfs::exists(target), c.succeeded) << "a file that differs is not left";
        if (!c.succeeded) {
            EXPECT_NE(result.problem.find("differs"), std::string::npos) << result.problem;
        }
    }
}

TEST_F(FailedFileRetry, EmptyFileIsCreatedWithoutReading) {
    m_disc.addFile("empty", "");
    const auto target = m_root / "out" / "empty";
    // A size of zero creates the target empty, and reads() confirms the disc was never read.
    const auto result = retryFailedFile(request("empty", 0, target), m_disc.opener());
    EXPECT_TRUE(result.succeeded) << result.problem;
    EXPECT_TRUE(stdfs::is_regular_file(target));
    EXPECT_EQ(stdfs::file_size(target), 0u);
    EXPECT_EQ(m_disc.reads(), 0u);
}

TEST_F(FailedFileRetry, FileBeyondFourGibibytesIsReadInOrderAndStaysSparse) {
    constexpr std::uint64_t kFourGiB = 4ull << 30;
    // The file ends 70,000 bytes past 4 GiB, so offsets need more than 32 bits.
    constexpr std::uint64_t kSize = kFourGiB + 70000;
    // Zeros up to 4 GiB, then bytes that name their offset.
    m_disc.addPatternFile("big.iso", kSize, [](std::uint64_t offset, std::span<std::byte> out) {
        if (offset + out.size() <= kFourGiB) {
            std::memset(out.data(), 0, out.size());
            return;
        }
        for (std::size_t i = 0; i < out.size(); ++i) {
            const auto at = offset + i;
            // After 4 GiB each byte is 1 + offset % 251, never zero, so the boundary shows.
            out[i] = at < kFourGiB ? std::byte{0} : static_cast<std::byte>(1 + at % 251);
        }
    });
    const auto target = m_root / "out" / "big.iso";
    std::atomic<std::uint64_t> progress{0};
    const auto result =
        retryFailedFile(request("big.iso", kSize, target), m_disc.opener(), &progress);
    ASSERT_TRUE(result.succeeded) << result.problem;
    EXPECT_EQ(progress.load(), kSize);
    EXPECT_EQ(stdfs::file_size(target), kSize);

    std::FILE* file = std::fopen(target.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // fseeko with off_t reaches the 4 GiB offset; the read starts two bytes before the boundary.
    ASSERT_EQ(fseeko(file, static_cast<off_t>(kFourGiB - 2), SEEK_SET), 0);
    unsigned char tail[70002];
    ASSERT_EQ(std::fread(tail, 1, sizeof tail, file), sizeof tail);
    std::fclose(file);
    // tail[0] and tail[1] are the last two zeros; tail[i] for i of 2 or more lies at 4 GiB + i -
    // 2.
    EXPECT_EQ(tail[0], 0);
    EXPECT_EQ(tail[1], 0);
    for (std::size_t i = 2; i < sizeof tail; ++i) {
        ASSERT_EQ(tail[i], 1 + (kFourGiB + i - 2) % 251) << "at " << i;
    }
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // Fewer than 64 MiB of allocated blocks shows that the zero region was not written out as
    // data.
    EXPECT_LT(static_cast<std::uint64_t>(info.st_blocks) * 512, 64ull << 20);
}

class SplitRetry : public FailedFileRetry {
protected:
    // Segments of home/ann/Movie.avi as unspool collects them in the temporary folder.
    stdfs::path segment(const std::string& suffix) const {
        // The segments share one base name in the temporary folder and differ only in their
        // suffix.
        return m_root / "temp" / ("Movie.avi.1A2B" + suffix);
    }

    RetryRequest retrySecond() {
        // Retries the 8-byte middle segment into the temp folder, listing the whole set of three.
        m_disc.addFile("home/ann/Movie.avi.002", "-middle-");
        auto made = request("home/ann/Movie.avi.002", 8, segment(".002"));
        made.splitCopyPaths = {segment(".001").string(), segment(".002").string(),
                               segment(".003.end").string()};
        return made;
    }

    stdfs::path restored() const { return m_root / "out" / "home/ann/Movie.avi"; }
};

TEST_F(SplitRetry, CompletedSetIsJoinedAndItsSegmentsDeleted) {
    writeFile(segment(".001"), "first");
    writeFile(segment(".003.end"), "last");
    const auto result = retryFailedFile(retrySecond(), m_disc.opener());

    ASSERT_TRUE(result.succeeded) << result.problem;
    EXPECT_FALSE(result.countedAsFile);
    ASSERT_TRUE(result.joined);
    EXPECT_EQ(result.joined->path, restored().string());
    // 5 + 8 + 4 = 17 bytes, joined in segment order.
    EXPECT_EQ(result.joined->bytes, 17u);
    EXPECT_EQ(readFile(restored()), "first-middle-last");
    for (const char* suffix : {".001", ".002", ".003.end"}) {
        EXPECT_FALSE(stdfs::exists(segment(suffix))) << suffix;
    }
    EXPECT_EQ(result.removedSplitCopies.size(), 4u);  // the retried one and the whole set
}

TEST_F(SplitRetry, IncompleteSetWaitsForItsMissingSegment) {
    // Without ".001" the set is incomplete, so no join happens.
    writeFile(segment(".003.end"), "last");
    const auto result = retryFailedFile(retrySecond(), m_disc.opener());

    EXPECT_TRUE(result.succeeded) << result.problem;
    EXPECT_FALSE(result.joined);
    // Only the retried segment is reported, yet its file stays with its bytes and no restored file
    // appears.
    EXPECT_EQ(result.removedSplitCopies, std::vector<std::string>{segment(".002").string()});
    EXPECT_EQ(readFile(segment(".002")), "-middle-");
    EXPECT_FALSE(stdfs::exists(restored()));
}

TEST_F(SplitRetry, FailedJoinLeavesNoFileAndKeepsItsSegments) {
    writeFile(segment(".001"), "first");
    writeFile(segment(".003.end"), "last");
    // A plain file at out/home blocks the folder the join needs, so the join fails.
    writeFile(m_root / "out" / "home", "a file where the folder should be");
    const auto result = retryFailedFile(retrySecond(), m_disc.opener());

    EXPECT_FALSE(result.succeeded);
    ASSERT_TRUE(result.failedJoin);
    EXPECT_EQ(*result.failedJoin, restored().string());
    EXPECT_TRUE(result.removedSplitCopies.empty());
    for (const char* suffix : {".001", ".002", ".003.end"}) {
        EXPECT_TRUE(stdfs::exists(segment(suffix))) << suffix;
    }
    // The failed join leaves the blocking file untouched.
    EXPECT_EQ(readFile(m_root / "out" / "home"), "a file where the folder should be");
}

TEST(RestoredSplitPath, FollowsTheModeAndRefusesPathsThatLeaveTheFolder) {
    struct Case {
        RestoreMode mode;
        bool discTitleFolder;
        const char* source;
        std::optional<std::string> restored;
    };
    // The device part before ":/" and the segment suffix are dropped: old path keeps the disc
    // path, special path puts it under destination, or under reportedRestorePath with the disc
    // title folder, and a path with ".." gives nullopt.
    const Case cases[] = {
        {RestoreMode::OldPath, false, "sim:dvd1:/home/ann/Data/Movie.avi.003.end",
         "/home/ann/Data/Movie.avi"},
        {RestoreMode::SpecialPath, false, "/dev/sr0:/home/ann/Movie.avi.001",
         "/dest/home/ann/Movie.avi"},
        {RestoreMode::SpecialPath, true, "sim:a:b:/x/Movie.avi.002", "/reported/x/Movie.avi"},
        {RestoreMode::SpecialPath, false, "sim:dvd1:/../etc/passwd.001", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        RetryRequest made;
        made.record.sourcePath = c.source;
        made.mode = c.mode;
        made.discTitleFolder = c.discTitleFolder;
        made.destination = "/dest";
        made.reportedRestorePath = "/reported";
        EXPECT_EQ(restoredSplitPath(made), c.restored);
    }
}

}  // namespace
}  // namespace lodestack::corvath
