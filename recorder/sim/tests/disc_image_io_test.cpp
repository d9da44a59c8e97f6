#include "recorder/sim/disc_image_io.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "platform/fs/file_io.h"
#include "recorder/tests/support/memory_stream.h"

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
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &m_limit), 0);
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);  // an oversized write fails with EFBIG
        m_file = std::filesystem::path(std::getenv("LODESTACK_HOME")) / "disc.img";
    }
    void TearDown() override { restoreLimit(); }

    void restoreLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_limit);
        std::signal(SIGXFSZ, m_oldSignal);
    }

    void limitFileSize(std::size_t bytes) {
        rlimit limit = m_limit;
        limit.rlim_cur = bytes;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }

    rlimit m_limit{};
    void (*m_oldSignal)(int) = nullptr;
    std::filesystem::path m_file;
};

TEST_P(WriteImageTest, ReportsTheFirstFailureAndKeepsTheBytesBeforeIt) {
    const WriteCase& c = GetParam();
    const std::vector<std::byte> image = MemoryStream::pattern(8 * kMiB / image::kBlockSize);
    MemoryStream stream(image, c.sourceFailsAt, 256 * 1024);  // chunks of 256 KiB
    if (c.fileLimit != 0) {
        limitFileSize(c.fileLimit);
    }
    const WriteOutcome outcome = writeImage(m_file, stream, WritePlan{}, {});
    restoreLimit();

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

struct ReadCase {
    const char* name;
    std::uint64_t trackBytes;    // asked for from the disc's start
    std::uint64_t unreadableAt;  // a 2 KiB unreadable range there; 0: none
    Exception expected;
    std::uint64_t bytesChecked;  // handed to the check before the end, in order
};

// A read-back that fails part way has handed every byte before the failure to the
// check, in order.
class ReadBackTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadBackTest, ChecksInOrderUpToTheFirstFailure) {
    const ReadCase& c = GetParam();
    const auto file = std::filesystem::path(std::getenv("LODESTACK_HOME")) / "disc.img";
    const std::vector<std::byte> image = MemoryStream::pattern(8 * kMiB / image::kBlockSize);
    ASSERT_TRUE(fs::writeFileAtomically(
        file, std::string_view(reinterpret_cast<const char*>(image.data()), image.size())));
    simdev::DriveFaults faults;
    if (c.unreadableAt != 0) {
        faults.unreadable.push_back({c.unreadableAt, image::kBlockSize});
    }
    std::vector<std::byte> checked;
    auto check = [&](std::span<const std::byte> bytes) -> Result<void> {
        checked.insert(checked.end(), bytes.begin(), bytes.end());
        return {};
    };

    const Result<void> read = readBack(file, 0, c.trackBytes, faults, check, {});

    if (c.expected == Exception::None) {
        EXPECT_TRUE(read);
    } else {
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().code, static_cast<int>(c.expected)) << read.error().message;
    }
    ASSERT_EQ(checked.size(), c.bytesChecked);
    EXPECT_EQ(std::memcmp(checked.data(), image.data(), checked.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Failures, ReadBackTest,
                         ::testing::Values(ReadCase{"WholeTrack", 8 * kMiB, 0, Exception::None,
                                                    8 * kMiB},
                                           ReadCase{"UnreadableChunk", 8 * kMiB, 5 * kMiB + 4096,
                                                    Exception::ReadFailed, 5 * kMiB},
                                           ReadCase{"DiscEndsBeforeTheTrack", 9 * kMiB, 0,
                                                    Exception::ReadFailed, 8 * kMiB}),
                         [](const auto& info) { return std::string(info.param.name); });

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
