// The libburn backend against libburn's stdio: pseudo-drive (a file standing in for
// the disc): what a real drive would write and read back, without hardware.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/fs/file_io.h"
#include "platform/fs/folders.h"
#include "recorder/image/block_checksums.h"
#include "recorder/recorder.h"
#include "recorder/tests/support/memory_stream.h"

namespace lodestack::recorder {
namespace {

using testing::MemoryStream;

class MmcStdioTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(fs::dataFolder());
        m_target = fs::dataFolder() / "pseudo-disc.iso";
        ASSERT_TRUE(m_library.start(fs::dataFolder() / "Log" / "StarBurn.txt"));
        auto recorder = m_library.open("stdio:" + m_target.string(),
                                       [this](ProgressEvent e, std::uint64_t a, std::uint64_t b) {
                                           m_events.push_back({e, a, b});
                                       });
        ASSERT_TRUE(recorder) << recorder.error().message;
        m_recorder = std::move(*recorder);
    }

    Result<void> write(std::size_t blocks, std::size_t failAt = SIZE_MAX) {
        m_image = MemoryStream::pattern(blocks);
        m_stream = std::make_unique<image::ChecksummedStream>(
            std::make_unique<MemoryStream>(m_image, failAt));
        return m_recorder->writeTrackAtOnce(*m_stream, WriteOptions{});
    }

    struct Event {
        ProgressEvent event;
        std::uint64_t first, second;
    };

    RecorderLibrary m_library;
    std::filesystem::path m_target;
    std::unique_ptr<Recorder> m_recorder;
    std::vector<Event> m_events;
    std::vector<std::byte> m_image;
    std::unique_ptr<image::ChecksummedStream> m_stream;
};

TEST_F(MmcStdioTest, WritesTheImageAndVerifiesItByReadingBack) {
    EXPECT_TRUE(*m_recorder->isDiscBlank());
    ASSERT_TRUE(m_recorder->testUnitReady());
    ASSERT_TRUE(write(2000)) << "see the log";
    ASSERT_TRUE(m_recorder->closeSession());
    auto verified = m_recorder->verify(m_stream->checksums(), m_image.size(), 0);
    ASSERT_TRUE(verified) << verified.error().message;

    const std::string written = fs::readFileBytes(m_target).value();
    ASSERT_GE(written.size(), m_image.size());
    EXPECT_EQ(0, std::memcmp(written.data(), m_image.data(), m_image.size()));

    ASSERT_FALSE(m_events.empty());
    EXPECT_EQ(m_events.back().event, ProgressEvent::Verify);
    EXPECT_EQ(m_events.back().first, m_image.size());
    const bool wroteToTheEnd = std::any_of(m_events.begin(), m_events.end(), [&](const Event& e) {
        return e.event == ProgressEvent::Write && e.first == m_image.size() &&
               e.second == m_image.size();
    });
    EXPECT_TRUE(wroteToTheEnd);
}

TEST_F(MmcStdioTest, ReadBackThatDiffersIsAMiscompare) {
    ASSERT_TRUE(write(64));
    std::string written = fs::readFileBytes(m_target).value();
    written[10 * 2048] ^= 0x40;
    ASSERT_TRUE(fs::writeFileAtomically(m_target, written));
    auto verified = m_recorder->verify(m_stream->checksums(), m_image.size(), 0);
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error().code, static_cast<int>(Exception::Miscompare));
    EXPECT_FALSE(std::filesystem::exists(m_target)) << "a spoiled image is removed";
}

TEST_F(MmcStdioTest, SourceThatFailsMidwayFailsTheWriteWithItsOwnMessage) {
    auto written = write(2000, 1000 * 2048);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, static_cast<int>(Exception::SourceFailed));
    EXPECT_NE(written.error().message.find("/src/file.bin"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(m_target)) << "a spoiled image is removed";
}

// libburn itself would take the file as blank and write over it.
TEST_F(MmcStdioTest, ImageFileThatHoldsDataIsNotBlank) {
    ASSERT_TRUE(fs::writeFileAtomically(m_target, std::string(4096, 'x')));
    EXPECT_FALSE(*m_recorder->isDiscBlank());
    EXPECT_EQ(*m_recorder->usedSpace(), 4096u);
    EXPECT_EQ(m_recorder->discInformation()->status, DiscStatus::Complete);
}

TEST(MmcDevice, DeviceThatIsNoDriveCannotBeOpened) {
    RecorderLibrary library;
    auto recorder = library.open("/dev/sr97", {});
    EXPECT_FALSE(recorder);
}

}  // namespace
}  // namespace lodestack::recorder
