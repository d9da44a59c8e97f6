// The small rules of the archive job: the job description file, disc serials, the
// time left, holding the sources open.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include "app/archive/job/archive_job.h"
#include "app/archive/job/disc_serial.h"
#include "app/archive/job/job_description.h"
#include "app/archive/job/job_texts.h"
#include "app/archive/job/pass_clock.h"
#include "app/archive/job/source_holder.h"
#include "platform/fs/file_io.h"

namespace lodestack::corvath {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

TEST(JobDescription, LinesComeInTheirOrderWithSplittingAndVerification) {
    ArchiveJobRequest request;
    request.discType = DiscType::DVDDL;
    request.speed = "4X";
    request.discSizeMb = 8147;
    request.splitFunction = true;
    request.fileLessMb = 10;
    request.discSpaceMb = 20;
    request.writeIndex = false;
    request.verify = true;
    request.checksums = true;
    request.sources = {"/home/ann/Docs", "/srv/50%<odd>\nname "};
    EXPECT_THAT(
        jobDescriptionLines(request, "20240131235959-Tax"),
        ElementsAre("DiscTitle = 20240131235959-Tax", "Label = 20240131235959-Tax", "Disc = DVD DL",
                    "Speed = 4X", "DiscSize = 8542748672", "SplitFile = YES",
                    "FileLessNoSplit = 10485760", "DiscSpaceLessNoSplit = 20971520",
                    "IndexFile = YES", "IndexFileName = 20240131235959-Tax.db", "AddIndexFile = NO",
                    "Option = Verify", "FileSystem = UDF", "Checksums = YES",
                    "ArchivePath = /home/ann/Docs", "ArchivePath = /srv/50%25%3Codd>%0Aname%20"));
}

TEST(JobDescription, WithoutSplittingVerificationOrChecksumsThoseLinesAreLeftOut) {
    ArchiveJobRequest request;
    request.checksums = false;
    request.sources = {"/a"};
    const auto lines = jobDescriptionLines(request, "20240101000000-A");
    EXPECT_THAT(lines, ::testing::Contains("SplitFile = NO"));
    EXPECT_THAT(lines, ::testing::Contains("AddIndexFile = YES"));
    EXPECT_THAT(lines, ::testing::Not(::testing::Contains("Option = Verify")));
    EXPECT_THAT(lines, ::testing::Not(::testing::Contains(::testing::HasSubstr("NoSplit"))));
    EXPECT_THAT(lines, ::testing::Not(::testing::Contains(::testing::HasSubstr("Checksums"))));
}

TEST(DiscSerial, IsPrefixPaddedCounterAndSuffix) {
    struct Case {
        OtherSettings settings;
        std::string serial;
        std::int64_t next;
    } cases[] = {
        {{true, "AB", "X", 3, 7}, "AB007X", 8},    {{true, "", "", 3, 999}, "999", 1},
        {{true, "P", "", 2, 12345}, "P12345", 1},  // longer than its digits: not cut
        {{true, "", "-S", 8, 0}, "00000000-S", 1}, {{false, "AB", "X", 3, 7}, "", 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(discSerial(c.settings), c.serial);
        EXPECT_EQ(nextSerialCounter(c.settings), c.next) << c.serial;
    }
}

TEST(PassClock, TimeLeftFromTheRateSoFar) {
    PassClock pass;
    const PassClock::TimePoint start{};
    EXPECT_EQ(pass.timeLeft(50, start + 10s), std::nullopt) << "not started";
    pass.start(start);
    EXPECT_EQ(pass.timeLeft(0, start + 10s), std::nullopt) << "no progress yet";
    EXPECT_EQ(pass.timeLeft(10, start + 10s), 90s);
    EXPECT_EQ(pass.timeLeft(3, start + 1s), 33s) << "rounded up";
    EXPECT_EQ(pass.timeLeft(100, start + 10s), 0s);
    EXPECT_EQ(estimatedJobEnd(start, start + 100s, 0, 4), std::nullopt);
    EXPECT_EQ(estimatedJobEnd(start, start + 100s, 2, 4), start + 200s);
}

TEST(JobTexts, Durations) {
    EXPECT_EQ(shortDuration(59s), "0:59");
    EXPECT_EQ(shortDuration(3599s), "59:59");
    EXPECT_EQ(shortDuration(3600s + 61s), "1:01:01");
}

class SourceHolding : public ::testing::Test {
protected:
    std::filesystem::path file(const std::string& name) {
        const auto path = std::filesystem::path(std::getenv("LODESTACK_HOME")) / name;
        EXPECT_TRUE(fs::writeFileAtomically(path, "content"));
        return path;
    }
    // Whether another open file description may lock the file for writing.
    static bool writeLockPossible(const std::filesystem::path& path) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        const bool locked = ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
        ::close(fd);
        return locked;
    }
};

TEST_F(SourceHolding, HeldFilesAreReadLockedUntilReleased) {
    SourceHolder holder(10);
    const auto held = file("held.txt");
    holder.hold(held);
    EXPECT_FALSE(writeLockPossible(held));
    holder.releaseAll();
    EXPECT_TRUE(writeLockPossible(held));
}

TEST_F(SourceHolding, BeyondItsCapacityFilesAreCountedNotHeld) {
    SourceHolder holder(2);
    for (const char* name : {"1", "2", "3"}) {
        holder.hold(file(name));
    }
    holder.hold("/no/such/file");
    EXPECT_EQ(holder.held(), 2u);
    EXPECT_EQ(holder.notHeld(), 2u);
    EXPECT_TRUE(writeLockPossible(file("3")));
}

TEST_F(SourceHolding, AJobMayHoldUpToTheRaisedLimitLessTheMargin) {
    // A small machine: soft 1024, hard 4096 (lowering is allowed without privileges).
    rlimit small{1024, 4096};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &small), 0);
    SourceHolder holder = SourceHolder::forJob();
    rlimit now{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &now), 0);
    EXPECT_EQ(now.rlim_cur, 4096u) << "the soft limit is raised to the hard one";
    const std::uint64_t limit = now.rlim_cur;
    const auto path = file("many");
    for (std::uint64_t i = 0; i + kDescriptorMargin < limit + 10; ++i) {
        holder.hold(path);
    }
    EXPECT_GT(holder.notHeld(), 0u);
    EXPECT_LE(holder.held() + kDescriptorMargin, limit);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << "the margin stays free for the program";
    ::close(fd);
}

}  // namespace
}  // namespace lodestack::corvath
