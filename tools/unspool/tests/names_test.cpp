// The naming rules: segment names, the hash of the temporary names, copy names
// for taken names, and labels made fit for a folder name.
#include <gtest/gtest.h>

#include "tools/unspool/copy/conflict_names.h"
#include "tools/unspool/copy/file_copier.h"
#include "tools/unspool/copy/segment_names.h"
#include "tools/unspool/disc/disc_check.h"

namespace lodestack::unspool {
namespace {

struct SegmentCase {
    const char* name;
    bool isSegment;
    const char* fileName;
    int number;
    bool isLast;
};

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
        ASSERT_EQ(parsed.has_value(), c.isSegment) << c.name;
        if (parsed) {
            EXPECT_EQ(parsed->fileName, c.fileName) << c.name;
            EXPECT_EQ(parsed->number, c.number) << c.name;
            EXPECT_EQ(parsed->isLast, c.isLast) << c.name;
        }
    }
}

TEST(SegmentNames, HashAddsTheSignedBytesOfTheUtf16Text) {
    EXPECT_EQ(segmentHash("C\\Data\\big.iso"), 0x520u);
    EXPECT_EQ(segmentHash("C:\\a.bin"), 0x2A1u);
    // Bytes of 0x80 and above count as negative and wrap around.
    EXPECT_EQ(segmentHash("\xC3\xBF"), static_cast<std::uint32_t>(-1));  // U+00FF
    EXPECT_EQ(segmentStem("big.iso", "C\\Data\\big.iso"), "big.iso.520");
    EXPECT_EQ(segmentFileName("big.iso.520", 3, true), "big.iso.520.003.end");
    // Long paths are hashed whole: a change at the end still shows.
    const std::string longPath(4000, 'a');
    EXPECT_NE(segmentHash(longPath + "b"), segmentHash(longPath + "c"));
}

TEST(SegmentNames, TemporaryNameHashesThePathOnTheDiscWithoutTheSuffix) {
    COPYINFO record;
    record.segment = parseSegmentName("big.iso.003.end");
    record.pathOnDisc = "C\\Data\\big.iso.003.end";
    EXPECT_EQ(segmentTemporaryName(record), "big.iso.520.003.end");
}

TEST(ConflictNames, CopyMarksGoBeforeTheExtension) {
    struct Case {
        const char* name;
        int copy;
        bool keepExtension;
        const char* expected;
    };
    const Case cases[] = {
        {"report.txt", 0, true, "report.txt"},
        {"report.txt", 1, true, "report - Copy.txt"},
        {"report.txt", 2, true, "report - Copy (2).txt"},
        {"archive.tar.gz", 3, true, "archive.tar - Copy (3).gz"},
        {"README", 1, true, "README - Copy"},
        {".bashrc", 1, true, ".bashrc - Copy"},
        {"LABEL.V2", 2, false, "LABEL.V2 - Copy (2)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(copyVariantName(c.name, c.copy, c.keepExtension), c.expected) << c.name;
    }
    const auto taken = [](const std::string& name) {
        return name == "report.txt" || name == "report - Copy.txt";
    };
    EXPECT_EQ(firstFreeName("report.txt", true, taken), "report - Copy (2).txt");
}

TEST(DiscLabel, ForbiddenCharactersBecomeUnderscoresWithOneMoreInFront) {
    EXPECT_EQ(cleanLabel("A:B"), "_A_B");
    EXPECT_EQ(cleanLabel("BACKUP-001"), "BACKUP-001");
    EXPECT_EQ(cleanLabel("a\"*/:<>?\\|b"), "_a_________b");
    EXPECT_EQ(cleanLabel(std::string("x\0y", 3)), "_x_y");
}

TEST(DiscRoot, TheOneRootFileIsTheIndexDatabase) {
    using Entry = discfs::DiscEntry;
    EXPECT_EQ(indexDatabaseOf({{"home", true}, {"job.db", false}}), "job.db");
    EXPECT_EQ(indexDatabaseOf({{"job.db", false}, {"loose.txt", false}}), std::nullopt);
    EXPECT_EQ(indexDatabaseOf({Entry{"home", true}}), std::nullopt);
}

TEST(Progress, PercentIsTruncatedAndAnEmptyListIsDone) {
    EXPECT_EQ(percentOf(0, 200), 0);
    EXPECT_EQ(percentOf(199, 200), 99);
    EXPECT_EQ(percentOf(200, 200), 100);
    EXPECT_EQ(percentOf(0, 0), 100);
    EXPECT_EQ(percentOf(1ull << 62, 1ull << 63), 50);  // no overflow on huge totals
}

}  // namespace
}  // namespace lodestack::unspool
