/*
 * Tests of fault settings: a table of keys and values checked for acceptance, ranges that add up
 * and survive formatRanges followed by parseRanges, and the half-open overlap of ByteRange.
 */
#include "platform/virtual/drive_faults.h"

#include <gtest/gtest.h>

namespace lodestack::simdev {
namespace {

struct FaultCase {
    const char* key;
    const char* value;
    bool accepted;
};

class FaultSettingTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultSettingTest, AcceptsOnlyWellFormedValues) {
    DriveFaults faults;
    const auto applied = applyFaultSetting(faults, GetParam().key, GetParam().value);
    // The error message is streamed only on failure, so a value that is wrongly rejected shows
    // why.
    EXPECT_EQ(applied.ok(), GetParam().accepted) << (applied ? "" : applied.error().message);
}

// The trailing comma in "0:2048," is accepted. A range without a colon, a range of length 0 and
// the unknown key "laser" are not.
INSTANTIATE_TEST_SUITE_P(
    Keys, FaultSettingTest,
    ::testing::Values(
        FaultCase{"write-fail-at", "37", true}, FaultCase{"write-fail-at", "101", false},
        FaultCase{"write-fail-at", "-1", false}, FaultCase{"write-fail-at", "3x", false},
        FaultCase{"verify", "fail", true}, FaultCase{"verify", "sometimes", false},
        FaultCase{"stall", "4096:2048", true}, FaultCase{"stall", "4096", false},
        FaultCase{"stall", "4096:0", false}, FaultCase{"unreadable", "0:2048,8192:4096", true},
        FaultCase{"unreadable", "0:2048,", true}, FaultCase{"unreadable", "a:b", false},
        FaultCase{"type-flaps", "yes", true}, FaultCase{"stall-ms", "250", true},
        FaultCase{"laser", "off", false}));

TEST(DriveFaults, RangesAddUpAndRoundTripThroughTheirText) {
    DriveFaults faults;
    ASSERT_TRUE(applyFaultSetting(faults, "unreadable", "0:2048"));
    ASSERT_TRUE(applyFaultSetting(faults, "unreadable", "1048576:65536,4096:1"));
    const std::vector<ByteRange> expected{{0, 2048}, {1048576, 65536}, {4096, 1}};
    EXPECT_EQ(faults.unreadable, expected);
    // Formatting gives "0:2048,1048576:65536,4096:1", which parses back to the same three ranges
    // in the same order.
    auto reparsed = parseRanges(formatRanges(faults.unreadable));
    ASSERT_TRUE(reparsed);
    EXPECT_EQ(*reparsed, expected);
}

// The range covers bytes 4096 to 6143. A read ending at 4096 misses it, as does one starting at
// 6144, and any read touching either end overlaps.
TEST(DriveFaults, RangeOverlapIsHalfOpen) {
    const ByteRange range{4096, 2048};
    EXPECT_FALSE(range.overlaps(0, 4096));
    EXPECT_TRUE(range.overlaps(0, 4097));
    EXPECT_TRUE(range.overlaps(6143, 10));
    EXPECT_FALSE(range.overlaps(6144, 10));
}

}  // namespace
}  // namespace lodestack::simdev
