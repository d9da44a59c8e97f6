#include "recorder/sim/disc_image_io.h"


#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/fs/file_io.h"
#include "recorder/tests/support/memory_stream.h"
#include "tests/support/file_size_limit.h"

namespace lodestack::recorder::sim {
namespace {

using recorder::testing::MemoryStream;

constexpr std::size_t kMiB = 1024 * 1024;

struct WriteCase {
    const char* name;
    std::size_t fileLimit;      // the largest file the process may write; 0: none
    std::size_t sourceFailsAt;  // SIZE_MAX: never
    Exception expected;         // Exception::None: the write succeeds
    std::uint64_t bytesOnDisc;
};

// A write that fails part way, for the disk or for its source, names the failure and
// leaves every byte before it in the file, counted.
class WriteImageTest : public ::testing::TestWithParam<WriteCase> {
protected:
    void SetUp() override {
        m_file = std::filesystem::path(std::getenv("LODESTACK_HOME")) / "disc.img";
    }

    std::filesystem::path m_file;
};

TEST_P(WriteImageTest, ReportsTheFirstFailureAndKeepsTheBytesBeforeIt) {
    const WriteCase& c = GetParam();
    const std::vector<std::byte> image = MemoryStream::pattern(8 * kMiB / image::kBlockSize);
    MemoryStream stream(image, c.sourceFailsAt, 256 * 1024);  // chunks of 256 KiB
    std::optional<test_support::FileSizeLimit> limit;
    if (c.fileLimit != 0) {
        limit.emplace(c.fileLimit);
    }
    const WriteOutcome outcome = writeImage(m_file, stream, WritePlan{}, {});
    limit.reset();

    if (c.expected == Exception::None) {
        EXPECT_TRUE(outcome.result);
    } else {
        ASSERT_FALSE(outcome.result);
        EXPECT_EQ(outcome.result.error().code, static_cast<int>(c.expected))
            << outcome.result.error().message;
    }
    EXPECT_EQ(outcome.bytesWritten, c.bytesOnDisc);
    const std::string disc = fs::readFileBytes(m_file).value();
    ASSERT_GE(disc.size(), c.bytesOnDisc);
    EXPECT_EQ(std::memcmp(disc.data(), image.data(), c.bytesOnDisc), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, WriteImageTest,
    ::testing::Values(WriteCase{"WholeImage", 0, SIZE_MAX, Exception::None, 8 * kMiB},
                      WriteCase{"SourceFailsPartWay", 0, 5 * kMiB + 4096, Exception::SourceFailed,
                                5 * kMiB + 4096},
                      // The chunk that does not fit whole counts as not written.
                      WriteCase{"DiskFullPartWay", 2 * kMiB + 100 * 1024, SIZE_MAX,
                                Exception::WriteFailed, 2 * kMiB}),
    [](const auto& info) { return std::string(info.param.name); });

constexpr std::uint64_t kRange = 64 * 1024;  // the checks' alignment, as a verify asks

// Remembers which bytes of the track were checked, and whether each came as on disc.
class CheckedBytes {
public:
    CheckedBytes(const std::vector<std::byte>& disc, std::uint64_t trackOffset)
        : m_disc(disc), m_trackOffset(trackOffset), m_checked(disc.size()) {}

    Result<void> record(std::uint64_t start, std::span<const std::byte> bytes) {
        std::lock_guard lock(m_mutex);
        if (start + bytes.size() > m_disc.size() - m_trackOffset) {
            m_allMatch = false;  // past the disc's end
            return {};
        }
        m_allMatch =
            m_allMatch && start % kRange == 0 &&
            std::memcmp(bytes.data(), m_disc.data() + m_trackOffset + start, bytes.size()) == 0;
        std::fill_n(m_checked.begin() + static_cast<std::ptrdiff_t>(start), bytes.size(), true);
        return {};
    }

    // Every byte of the track's first `bytes` was checked, each as it is on disc.
    bool coversTheFirst(std::uint64_t bytes) {
        std::lock_guard lock(m_mutex);
        return m_allMatch && std::all_of(m_checked.begin(),
                                         m_checked.begin() + static_cast<std::ptrdiff_t>(bytes),
                                         [](bool b) { return b; });
    }

private:
    const std::vector<std::byte>& m_disc;
    std::uint64_t m_trackOffset;
    std::mutex m_mutex;
    std::vector<bool> m_checked;
    bool m_allMatch = true;
};

class ReadBackTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_file = std::filesystem::path(std::getenv("LODESTACK_HOME")) / "disc.img";
        ASSERT_TRUE(fs::writeFileAtomically(
            m_file, std::string_view(reinterpret_cast<const char*>(m_disc.data()), m_disc.size())));
    }

    const std::vector<std::byte> m_disc = MemoryStream::pattern(8 * kMiB / image::kBlockSize);
    std::filesystem::path m_file;
};

struct ReadCase {
    const char* name;
    std::uint64_t trackOffset;
    std::uint64_t trackBytes;
    std::uint64_t unreadableAt;  // a 2 KiB unreadable range there; 0: none
    const char* error;           // nullptr: the read succeeds
    std::uint64_t bytesChecked;  // at least these, from the track's start
};

class ReadBackFailureTest : public ReadBackTest, public ::testing::WithParamInterface<ReadCase> {};

// Whichever thread reads a piece, a read-back that fails has checked every byte before the
// failure and names the first one on the disc.
TEST_P(ReadBackFailureTest, ChecksEverythingBeforeTheFirstFailure) {
    const ReadCase& c = GetParam();
    simdev::DriveFaults faults;
    if (c.unreadableAt != 0) {
        faults.unreadable.push_back({c.unreadableAt, image::kBlockSize});
    }
    CheckedBytes checked(m_disc, c.trackOffset);
    const ReadBackPlan plan{c.trackOffset, c.trackBytes, kRange};

    const Result<void> read = readBack(m_file, plan, faults,
                                       [&](std::uint64_t start, std::span<const std::byte> bytes) {
                                           return checked.record(start, bytes);
                                       },
                                       {});

    if (c.error == nullptr) {
        EXPECT_TRUE(read) << read.error().message;
    } else {
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().code, static_cast<int>(Exception::ReadFailed));
        EXPECT_EQ(read.error().message, c.error);
    }
    EXPECT_TRUE(checked.coversTheFirst(c.bytesChecked));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ReadBackFailureTest,
    ::testing::Values(
        ReadCase{"WholeTrack", 0, 8 * kMiB, 0, nullptr, 8 * kMiB},
        ReadCase{"TrackOfOddLength", 6144, 8 * kMiB - 8192, 0, nullptr, 8 * kMiB - 8192},
        ReadCase{"UnreadablePiece", 0, 8 * kMiB, 5 * kMiB + 4096, "unreadable sector at block 2562",
                 5 * kMiB},
        ReadCase{"UnreadableLastBlock", 0, 8 * kMiB, 8 * kMiB - 2048,
                 "unreadable sector at block 4095", 7 * kMiB},
        ReadCase{"DiscEndsBeforeTheTrack", 0, 9 * kMiB, 0,
                 "the disc ends at block 4096, before the end of the track", 8 * kMiB},
        // The piece the disc ends in is checked up to its end.
        ReadCase{"DiscEndsInsideAPiece", kMiB / 2, 8 * kMiB, 0,
                 "the disc ends at block 4096, before the end of the track", 7 * kMiB + kMiB / 2},
        ReadCase{"TrackStartsPastTheDiscEnd", 9 * kMiB, kMiB, 0,
                 "the disc ends at block 4608, before the end of the track", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Pieces 1 and 3 fail, and piece 1 only once piece 3 has: the earlier failure on the disc
// is still the result, as when one thread read them in order.
TEST_F(ReadBackTest, TheFirstFailureOnTheDiscWinsOverAnEarlierOneInTime) {
    std::mutex mutex;
    std::condition_variable changed;
    bool thirdFailed = false;
    CheckedBytes checked(m_disc, 0);
    auto check = [&](std::uint64_t start, std::span<const std::byte> bytes) -> Result<void> {
        const std::uint64_t piece = start / kMiB;
        if (piece == 3) {
            std::lock_guard lock(mutex);
            thirdFailed = true;
            changed.notify_all();
            return makeError("piece 3 differs");
        }
        if (piece == 1) {
            // Alone on one thread, piece 3 never comes: the wait ends on its own.
            std::unique_lock lock(mutex);
            changed.wait_for(lock, std::chrono::seconds(2), [&] { return thirdFailed; });
            return makeError("piece 1 differs");
        }
        return checked.record(start, bytes);
    };

    const Result<void> read =
        readBack(m_file, ReadBackPlan{0, 8 * kMiB, kRange}, simdev::DriveFaults{}, check, {});

    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, "piece 1 differs");
    EXPECT_TRUE(checked.coversTheFirst(kMiB));
}

// Progress rises to the whole track and never counts a byte not yet checked.
TEST_F(ReadBackTest, ProgressCountsOnlyCheckedBytes) {
    std::atomic<std::uint64_t> checkedSoFar{0};
    std::uint64_t highestReported = 0;
    bool aheadOfTheChecks = false;
    std::mutex mutex;
    std::vector<bool> done(8);
    auto check = [&](std::uint64_t start, std::span<const std::byte>) -> Result<void> {
        std::lock_guard lock(mutex);
        done[start / kMiB] = true;
        std::uint64_t prefix = 0;
        while (prefix < done.size() && done[prefix]) {
            ++prefix;
        }
        checkedSoFar = prefix * kMiB;
        return {};
    };
    auto progress = [&](std::uint64_t bytes, std::uint64_t total) {
        EXPECT_EQ(total, 8 * kMiB);
        aheadOfTheChecks = aheadOfTheChecks || bytes > checkedSoFar;
        highestReported = std::max(highestReported, bytes);
    };

    ASSERT_TRUE(readBack(m_file, ReadBackPlan{0, 8 * kMiB, kRange}, simdev::DriveFaults{}, check,
                         progress));

    EXPECT_FALSE(aheadOfTheChecks);
    EXPECT_EQ(highestReported, 8 * kMiB);
}

TEST(WriteImage, WritesAtTheTrackStartAndNothingInATestWrite) {
    const auto file = std::filesystem::path(std::getenv("LODESTACK_HOME")) / "disc.img";
    const std::vector<std::byte> image = MemoryStream::pattern(3);
    MemoryStream emulated(image);
    const WriteOutcome test = writeImage(file, emulated, WritePlan{0, true, 0, {}}, {});
    EXPECT_TRUE(test.result);
    EXPECT_EQ(test.bytesWritten, 0u);
    EXPECT_FALSE(std::filesystem::exists(file));

    MemoryStream real(image);
    const WriteOutcome written = writeImage(file, real, WritePlan{4096, false, 0, {}}, {});
    ASSERT_TRUE(written.result);
    const std::string disc = fs::readFileBytes(file).value();
    ASSERT_EQ(disc.size(), 4096 + image.size());
    EXPECT_EQ(disc.substr(0, 4096), std::string(4096, '\0'));
    EXPECT_EQ(std::memcmp(disc.data() + 4096, image.data(), image.size()), 0);
}

}  // namespace
}  // namespace lodestack::recorder::sim
