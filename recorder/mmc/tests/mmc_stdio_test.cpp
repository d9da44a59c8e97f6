// The libburn backend against libburn's stdio: pseudo-drive (a file standing in for
// the disc): what a real drive would write and read back, without hardware. The
// bytes go to a hidden partial image until the disc is finished.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "platform/fs/file_io.h"
#include "platform/fs/folders.h"
#include "recorder/image/block_checksums.h"
#include "recorder/recorder.h"
#include "recorder/tests/support/memory_stream.h"

namespace lodestack::recorder {
namespace {

using testing::MemoryStream;

// Each test gets a pseudo-drive on pseudo-disc.iso in the data folder, opened in SetUp, with every
// progress event recorded.
class MmcStdioTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(fs::dataFolder());
        m_target = fs::dataFolder() / "pseudo-disc.iso";
        // The library is started before any recorder is opened through it.
        ASSERT_TRUE(m_library.start(fs::dataFolder() / "Log" / "StarBurn.txt"));
        openRecorder();
    }

    void openRecorder() {
        // The "stdio:" prefix selects libburn's pseudo-drive on the target file.
        auto recorder = m_library.open("stdio:" + m_target.string(),
                                       [this](ProgressEvent e, std::uint64_t a, std::uint64_t b) {
                                           m_events.push_back({e, a, b});
                                       });
        ASSERT_TRUE(recorder) << recorder.error().message;
        m_recorder = std::move(*recorder);
    }

    // With the default failAt of SIZE_MAX the stream never fails. The ChecksummedStream is kept as
    // a member because verify needs its checksums after the write.
    Result<void> write(std::size_t blocks, std::size_t failAt = SIZE_MAX) {
        m_image = MemoryStream::pattern(blocks);
        m_stream = std::make_unique<image::ChecksummedStream>(
            std::make_unique<MemoryStream>(m_image, failAt));
        return m_recorder->writeTrackAtOnce(*m_stream, WriteOptions{});
    }

    // The hidden files beside the image: the partial image while a writer lives.
    std::vector<std::filesystem::path> hiddenFiles() const {
        // Every dot file counts, so any hidden leftover shows up, not only the partial image.
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(m_target.parent_path())) {
            if (entry.path().filename().string().starts_with(".")) {
                found.push_back(entry.path());
            }
        }
        return found;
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
    // Until finishDisc, the written bytes exist only in the hidden partial image.
    EXPECT_FALSE(std::filesystem::exists(m_target)) << "named before the disc was finished";
    ASSERT_TRUE(m_recorder->finishDisc());
    EXPECT_TRUE(hiddenFiles().empty());

    const std::string written = fs::readFileBytes(m_target).value();
    // The file may be longer than the image, so only the image's length is compared.
    ASSERT_GE(written.size(), m_image.size());
    EXPECT_EQ(0, std::memcmp(written.data(), m_image.data(), m_image.size()));

    ASSERT_FALSE(m_events.empty());
    // Verify reports (checked, total), so the last event's first value equals the image size.
    EXPECT_EQ(m_events.back().event, ProgressEvent::Verify);
    EXPECT_EQ(m_events.back().first, m_image.size());
    // Write reports (total, written); an event with both equal to the image size shows the write
    // reached the end.
    const bool wroteToTheEnd = std::any_of(m_events.begin(), m_events.end(), [&](const Event& e) {
        return e.event == ProgressEvent::Write && e.first == m_image.size() &&
               e.second == m_image.size();
    });
    EXPECT_TRUE(wroteToTheEnd);
}

TEST_F(MmcStdioTest, ReadBackThatDiffersIsAMiscompare) {
    ASSERT_TRUE(write(64));
    const auto partial = hiddenFiles();
    ASSERT_EQ(partial.size(), 1u);
    std::string written = fs::readFileBytes(partial[0]).value();
    // Flips one bit at byte 20480, the start of block 10 of 64, in the partial image before it is
    // read back.
    written[10 * 2048] ^= 0x40;
    ASSERT_TRUE(fs::writeFileAtomically(partial[0], written));
    auto verified = m_recorder->verify(m_stream->checksums(), m_image.size(), 0);
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error().code, static_cast<int>(Exception::Miscompare));
    // Dropping the recorder without finishDisc must remove the partial image and never create the
    // target.
    m_recorder.reset();
    EXPECT_FALSE(std::filesystem::exists(m_target)) << "a spoiled image never has its name";
    EXPECT_TRUE(hiddenFiles().empty());
}

TEST_F(MmcStdioTest, SourceThatFailsMidwayFailsTheWriteWithItsOwnMessage) {
    // The stream fails at byte 2048000, midway through the 2000 blocks.
    auto written = write(2000, 1000 * 2048);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, static_cast<int>(Exception::SourceFailed));
    // The error carries the stream's own message, kept in the source's failure, and not just
    // libburn's premature end.
    EXPECT_NE(written.error().message.find("/src/file.bin"), std::string::npos);
    m_recorder.reset();
    EXPECT_FALSE(std::filesystem::exists(m_target)) << "a spoiled image never has its name";
    EXPECT_TRUE(hiddenFiles().empty());
}

// An empty file at the image's name is the blank a caller made; one that got data
// while the disc was written is somebody else's image and stays as it is.
TEST_F(MmcStdioTest, FinishingNeverReplacesAnImageThatHoldsData) {
    // Each case gives what sits at the image's name before finishing and whether finishDisc should
    // place the image there.
    const struct {
        const char* name;
        std::optional<std::string> atTheName;
        bool placed;
    } cases[] = {{"nothing there", std::nullopt, true},
                 {"an empty file", std::string(), true},
                 {"an image written meanwhile", std::string("another image"), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with a fresh recorder and no target file, so nothing from the previous
        // case carries over.
        m_recorder.reset();
        std::filesystem::remove(m_target);
        ASSERT_NO_FATAL_FAILURE(openRecorder());
        ASSERT_TRUE(write(16));
        ASSERT_TRUE(m_recorder->closeSession());
        if (c.atTheName) {
            // The file appears after the session is closed and before finishDisc, as if written
            // meanwhile.
            ASSERT_TRUE(fs::writeFileAtomically(m_target, *c.atTheName));
        }
        EXPECT_EQ(m_recorder->finishDisc().ok(), c.placed);
        m_recorder.reset();
        const std::string there = fs::readFileBytes(m_target).value();
        // A placed image is at least the image's size; otherwise the other content must be there
        // unchanged.
        EXPECT_EQ(there.size() >= m_image.size(), c.placed);
        if (!c.placed) {
            EXPECT_EQ(there, *c.atTheName);
        }
        EXPECT_TRUE(hiddenFiles().empty());
    }
}

// libburn itself would take the file as blank and write over it.
TEST_F(MmcStdioTest, ImageFileThatHoldsDataIsNotBlank) {
    // 4096 bytes of data sit at the target before anything is written, and the recorder must
    // report them as a complete disc holding 4096 bytes.
    ASSERT_TRUE(fs::writeFileAtomically(m_target, std::string(4096, 'x')));
    EXPECT_FALSE(*m_recorder->isDiscBlank());
    EXPECT_EQ(*m_recorder->usedSpace(), 4096u);
    EXPECT_EQ(m_recorder->discInformation()->status, DiscStatus::Complete);
}

TEST(MmcDevice, DeviceThatIsNoDriveCannotBeOpened) {
    RecorderLibrary library;
    // No progress callback is given; open must return an error instead of a recorder.
    auto recorder = library.open("/dev/sr97", {});
    EXPECT_FALSE(recorder);
}

}  // namespace
}  // namespace lodestack::recorder
