/*
 * Checks readJobDescription, which turns the lines of a job description into JobSettings and hands
 * each ArchivePath value to a callback. Each line is matched against rules in a fixed order and
 * the first match decides. Lines that no rule matches are kept untouched as pass-through lines for
 * the disc lists. parseDecimal64 reads the numbers.
 */
#include "tools/tallyman/job_description.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace lodestack::tallyman {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The settings read, plus every source path in the order the callback received it.
struct ReadJob {
    JobSettings job;
    std::vector<std::string> sources;
};

ReadJob read(const std::vector<std::string>& lines) {
    ReadJob result;
    result.job = readJobDescription(
        lines, [&result](const std::string& path) { result.sources.push_back(path); });
    return result;
}

TEST(JobDescription, MainProgramLinesSetEverySetting) {
    // Known keys set their fields. Label keeps its whole line, the trailing "/" is dropped from
    // source paths, and the four unknown keys pass through in their order.
    const ReadJob read_ = read({
        "DiscTitle = 20100506140309-Backup",
        "Label = 20100506140309-Backup",
        "Disc = DVD",
        "Speed = MAX",
        "DiscSize = 4700372992",
        "SplitFile = YES",
        "FileLessNoSplit = 1048576",
        "DiscSpaceLessNoSplit = 2097152",
        "IndexFile = YES",
        "IndexFileName = 20100506140309-Backup.db",
        "AddIndexFile = NO",
        "Option = Verify",
        "FileSystem = UDF",
        "ArchivePath = /home/ann/Docs",
        "ArchivePath = /srv/data/",
    });
    const JobSettings& job = read_.job;
    EXPECT_EQ(job.title, "20100506140309-Backup");
    EXPECT_EQ(job.labelLine, "Label = 20100506140309-Backup");
    EXPECT_EQ(job.discSize, 4700372992);
    EXPECT_TRUE(job.splitOn);
    EXPECT_EQ(job.fileSplitThreshold, 1048576);
    EXPECT_EQ(job.freeSpaceSplitThreshold, 2097152);
    EXPECT_TRUE(job.indexOn);
    EXPECT_EQ(job.indexFileName, "20100506140309-Backup.db");
    EXPECT_FALSE(job.addIndexOn);
    EXPECT_THAT(job.passThroughLines,
                ElementsAre("Disc = DVD", "Speed = MAX", "Option = Verify", "FileSystem = UDF"));
    EXPECT_THAT(read_.sources, ElementsAre("/home/ann/Docs", "/srv/data"));
}

TEST(JobDescription, DefaultsHoldWithoutLines) {
    // Blank and whitespace-only lines are neither settings nor pass-through lines; only addIndexOn
    // starts switched on.
    const JobSettings job = read({"", "   ", "\t"}).job;
    EXPECT_TRUE(job.title.empty());
    EXPECT_FALSE(job.labelLine);
    EXPECT_EQ(job.discSize, 0);
    EXPECT_FALSE(job.splitOn);
    EXPECT_FALSE(job.indexOn);
    EXPECT_TRUE(job.addIndexOn);
    EXPECT_THAT(job.passThroughLines, IsEmpty());
}

struct PassThroughCase {
    const char* line;
    bool passedThrough;
};

// The first rule that matches decides; "begins with" rules are case-sensitive, so a
// lower-case split line is only passed through.
TEST(JobDescription, LinesThatMatchNoRuleArePassedThroughUntrimmed) {
    const std::vector<PassThroughCase> cases = {
        {"  Speed = 8X  ", true},    {"splitfile = yes", true},    {"Title = X", true},
        {" SplitFile = YES", false}, {"Labels everywhere", false}, {"IndexFile = YESPLEASE", false},
    };
    for (const PassThroughCase& c : cases) {
        const ReadJob result = read({c.line});
        if (c.passedThrough) {
            EXPECT_THAT(result.job.passThroughLines, ElementsAre(c.line)) << c.line;
        } else {
            EXPECT_THAT(result.job.passThroughLines, IsEmpty()) << c.line;
        }
    }
    // A lower-case split line passes through without setting splitOn, and it does not undo an
    // earlier "SplitFile = YES".
    EXPECT_FALSE(read({"splitfile = yes"}).job.splitOn);
    EXPECT_TRUE(read({"SplitFile = YES", "splitfile = no"}).job.splitOn);
}

// The writer reads the same switch from the disc list, so its lines always pass through.
TEST(JobDescription, ChecksumLinesSwitchTheListOnAndStillPassThrough) {
    const struct {
        std::vector<std::string> lines;
        bool on;
    } cases[] = {
        {{}, false},
        {{"Checksums = YES"}, true},
        {{"  Checksums = YES\r"}, true},
        {{"Checksums = YES", "Checksums = NO"}, false},
        {{"Checksums = NO", "Checksums = YES"}, true},
        {{"checksums = yes"}, false},
        {{"My Checksums = YES"}, false},
    };
    // Leading spaces and a trailing "\r" still count, and the last checksum line wins.
    // passThroughLines equals the input, so each of these lines is kept byte for byte.
    for (const auto& c : cases) {
        const ReadJob result = read(c.lines);
        EXPECT_EQ(result.job.checksumsOn, c.on) << testing::PrintToString(c.lines);
        EXPECT_EQ(result.job.passThroughLines, c.lines);
    }
}

TEST(JobDescription, ValueIsTakenAfterTheTestedTextsLengthFromTheLineStart) {
    // "Contains" finds the text anywhere; the value still starts at its length.
    EXPECT_EQ(read({"My DiscTitle = Tape"}).job.title, " = Tape");
    EXPECT_EQ(read({"Label = A-B"}).job.labelLine, "Label = A-B");
    // An archive line that holds another rule's text is taken by the earlier rule.
    EXPECT_EQ(read({"DiscSize = 5 ArchivePath = /x"}).job.discSize, 5);
    EXPECT_THAT(read({"DiscSize = 5 ArchivePath = /x"}).sources, IsEmpty());
}

TEST(JobDescription, LaterLinesOverrideAndEverySourceLineAdds) {
    // Later values replace earlier ones, while every ArchivePath line calls back again, even for
    // the same folder.
    const ReadJob result = read({"DiscSize = 10", "ArchivePath = /a", "DiscSize = 20",
                                 "IndexFile = YES", "IndexFile = NO", "ArchivePath = /a/"});
    EXPECT_EQ(result.job.discSize, 20);
    EXPECT_FALSE(result.job.indexOn);
    EXPECT_THAT(result.sources, ElementsAre("/a", "/a"));
}

TEST(JobDescription, SourcePathsAreDecodedFromTheirLineSafeForm) {
    // %25 becomes "%", %3C becomes "<" and %0A becomes a newline, while a literal "<" stays as it
    // is.
    EXPECT_THAT(read({"ArchivePath = /data/100%25 <%3C%0Anew"}).sources,
                ElementsAre("/data/100% <<\nnew"));
    // One trailing "/" only.
    EXPECT_THAT(read({"ArchivePath = /data//"}).sources, ElementsAre("/data/"));
}

TEST(JobDescription, DecimalNumbersAreReadUpToTheFirstNonDigit) {
    // Leading blanks and one sign are allowed, and reading stops at the first non-digit. No digits
    // give 0, a sign followed by a blank gives 0, and values past the 64-bit range saturate at
    // INT64_MAX or INT64_MIN.
    const std::vector<std::pair<const char*, std::int64_t>> cases = {
        {"4700372992", 4700372992},
        {"  +12abc", 12},
        {"-5", -5},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {"99999999999999999999", INT64_MAX},
        {"-99999999999999999999", INT64_MIN},
        {"9223372036854775807", INT64_MAX},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parseDecimal64(text), expected) << text;
    }
}

}  // namespace
}  // namespace lodestack::tallyman
