// The naming rules: segment names, the hash of the temporary names, and labels
// made fit for a folder name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "tools/unspool/copy/file_copier.h"
#include "tools/unspool/copy/segment_claim.h"
#include "tools/unspool/copy/segment_names.h"
#include "tools/unspool/disc/disc_check.h"

namespace lodestack::unspool {
namespace {

// One expected parse; fileName, number and isLast are compared only when isSegment is true.
struct SegmentCase {
    const char* name;
    bool isSegment;
    const char* fileName;
    int number;
    bool isLast;
};

// A name counts only with exactly three digits from 001 to 999 after a non-empty file name,
// optionally followed by a lowercase ".end"; names made of dots alone are rejected.
TEST(SegmentNames, OnlyNumberedExtensionsOfANamedFileAreSegments) {
    const SegmentCase cases[] = {
        {"big.iso.001", true, "big.iso", 1, false},
        {"big.iso.999", true, "big.iso", 999, false},
        {"big.iso.005.end", true, "big.iso", 5, true},
        {"README.001", true, "README", 1, false},
        {"notes.000", false, "", 0, false},
        {"x.end", false, "", 0, false},
        {"x.001.END", false, "", 0, false},
        {"x.01", false, "", 0, false},
        {"x.0001", false, "", 0, false},
        {"x.0a1", false, "", 0, false},
        {".001", false, "", 0, false},
        {"..001.end", false, "", 0, false},
        {"...001", false, "", 0, false},
    };
    for (const auto& c : cases) {
        const auto parsed = parseSegmentName(c.name);
        // ASSERT stops before the field checks when the parse and the expectation disagree; the
        // streamed name tells which case failed.
        ASSERT_EQ(parsed.has_value(), c.isSegment) << c.name;
        if (parsed) {
            EXPECT_EQ(parsed->fileName, c.fileName) << c.name;
            EXPECT_EQ(parsed->number, c.number) << c.name;
            EXPECT_EQ(parsed->isLast, c.isLast) << c.name;
        }
    }
}

TEST(SegmentNames, HashAddsTheSignedBytesOfTheUtf16Text) {
    // The hash, in hex, becomes the suffix of the stem, as 0x520 gives "big.iso.520" below.
    EXPECT_EQ(segmentHash("C\\Data\\big.iso"), 0x520u);
    EXPECT_EQ(segmentHash("C:\\a.bin"), 0x2A1u);
    // Bytes of 0x80 and above count as negative and wrap around.
    EXPECT_EQ(segmentHash("\xC3\xBF"), static_cast<std::uint32_t>(-1));  // U+00FF
    EXPECT_EQ(segmentStem("big.iso", "C\\Data\\big.iso"), "big.iso.520");
    // The number is padded to three digits, and ".end" is added only for the last segment.
    EXPECT_EQ(segmentFileName("big.iso.520", 3, true), "big.iso.520.003.end");
    // Long paths are hashed whole: a change at the end still shows.
    const std::string longPath(4000, 'a');
    EXPECT_NE(segmentHash(longPath + "b"), segmentHash(longPath + "c"));
}

TEST(SegmentClaims, AClaimIsFoundAgainByItsOwnerWhateverClaimsCameAndWent) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("segment-claims-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The two paths must share a hash, so that stemOf has a collision to resolve; asserting it
    // first keeps the rest of the test meaningful.
    ASSERT_EQ(segmentHash("d/01/a.bin"), segmentHash("d/10/a.bin"));
    const std::string hash = segmentStem("a.bin", "d/01/a.bin");
    // The second path to claim a hash is given that hash plus one.
    const std::string next = segmentStemWithHash("a.bin", segmentHash("d/01/a.bin") + 1);
    SegmentClaims first(folder, "JOB");
    EXPECT_EQ(first.stemOf("a.bin", "d/01/a.bin"), hash);
    EXPECT_EQ(first.stemOf("a.bin", "d/10/a.bin"), next);
    // Releasing the first claim leaves the second at hash plus one, not at the now free hash.
    first.release(hash);  // "d/01/a.bin" was joined

    // A later run: the claim that went before it does not hide the one that stays.
    SegmentClaims later(folder, "JOB");
    // A new SegmentClaims for the same job finds its stem from the stored claims, not by taking
    // the first free hash again.
    EXPECT_EQ(later.stemOf("a.bin", "d/10/a.bin"), next);
    // The same path of another job is another version of the file.
    SegmentClaims otherJob(folder, "OTHER");
    const auto other = otherJob.stemOf("a.bin", "d/10/a.bin");
    ASSERT_TRUE(other);
    EXPECT_NE(*other, next);
    // A folder that does not exist yields an empty result instead of a stem.
    EXPECT_FALSE(SegmentClaims((folder / "missing").string(), "JOB").stemOf("a.bin", "d/01/a.bin"));
    std::filesystem::remove_all(folder);
}

// Only a trailing dash with exactly three digits is cut, and never when nothing would remain
// before it.
TEST(DiscLabel, TheJobIsTheLabelWithoutItsDiscNumber) {
    EXPECT_EQ(jobIdOfLabel("20240131235959-Backup-002"), "20240131235959-Backup");
    EXPECT_EQ(jobIdOfLabel("BACKUP"), "BACKUP");
    EXPECT_EQ(jobIdOfLabel("-001"), "-001");
    EXPECT_EQ(jobIdOfLabel("DISC-01x"), "DISC-01x");
}

// Once any character is replaced, an extra underscore goes in front; the NUL byte counts as
// forbidden.
TEST(DiscLabel, ForbiddenCharactersBecomeUnderscoresWithOneMoreInFront) {
    EXPECT_EQ(cleanLabel("A:B"), "_A_B");
    EXPECT_EQ(cleanLabel("BACKUP-001"), "BACKUP-001");
    EXPECT_EQ(cleanLabel("a\"*/:<>?\\|b"), "_a_________b");
    EXPECT_EQ(cleanLabel(std::string("x\0y", 3)), "_x_y");
}

TEST(DiscRoot, TheOneRootFileIsTheIndexDatabase) {
    using Entry = discfs::DiscEntry;
    // The answer comes only when exactly one plain file sits at the root; folders are ignored, and
    // two files or none give nullopt.
    EXPECT_EQ(indexDatabaseOf({{"home", true}, {"job.db", false}}), "job.db");
    EXPECT_EQ(indexDatabaseOf({{"job.db", false}, {"loose.txt", false}}), std::nullopt);
    EXPECT_EQ(indexDatabaseOf({Entry{"home", true}}), std::nullopt);
}

TEST(Progress, PercentIsTruncatedAndAnEmptyListIsDone) {
    EXPECT_EQ(percentOf(0, 200), 0);
    EXPECT_EQ(percentOf(199, 200), 99);
    EXPECT_EQ(percentOf(200, 200), 100);
    // An empty total counts as complete, so there is no division by zero.
    EXPECT_EQ(percentOf(0, 0), 100);
    // Multiplying 2^62 by 100 would overflow 64 bits, yet the result is still 50.
    EXPECT_EQ(percentOf(1ull << 62, 1ull << 63), 50);  // no overflow on huge totals
}

}  // namespace
}  // namespace lodestack::unspool
