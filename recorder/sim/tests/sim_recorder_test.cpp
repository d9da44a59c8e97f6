/*
 * Tests the simulated recorder end to end: each test opens it through RecorderLibrary as "sim:d"
 * against a virtual drive "d" that holds a blank type-5 disc, then drives it only through the
 * Recorder interface. The fixture writes a generated pattern image through a ChecksummedStream, so
 * verify can reuse the checksums gathered during the write. It also keeps every progress callback
 * call, and compares the drive's image file with the bytes it wrote. Faults, tray moves and disc
 * swaps go straight to the VirtualDrive, and the recorder opened in SetUp sees them on its next
 * query without being reopened.
 */
#include "recorder/sim/sim_recorder.h"

#include <gtest/gtest.h>

#include "platform/fs/file_io.h"
#include "recorder/image/block_checksums.h"
#include "recorder/recorder.h"
#include "recorder/tests/support/memory_stream.h"

namespace lodestack::recorder::sim {
namespace {

using recorder::testing::MemoryStream;

// One progress callback call, with its two numbers in the order they arrived; what each number
// means depends on the event.
struct ProgressEntry {
    ProgressEvent event;
    std::uint64_t first;
    std::uint64_t second;
};

class SimRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp stops at the first failed ASSERT, so a drive that cannot be created or loaded ends
        // the test before the recorder is opened.
        auto drive = simdev::VirtualDrive::create("d", "", "");
        ASSERT_TRUE(drive);
        // Held by pointer so a test can drop this handle and reach the same drive again by its
        // name "d".
        m_drive = std::make_unique<simdev::VirtualDrive>(std::move(*drive));
        ASSERT_TRUE(m_drive->insertBlank(5, std::nullopt));
        // Opened only after the blank disc is in, so the first queries already see it.
        reopen();
    }

    void reopen() {
        auto recorder =
            m_library.open("sim:d", [this](ProgressEvent e, std::uint64_t a, std::uint64_t b) {
                m_progress.push_back({e, a, b});
            });
        ASSERT_TRUE(recorder);
        m_recorder = std::move(*recorder);
    }

    // Streams `blocks` blocks through the recorder; the checksums come with it.
    Result<void> write(std::size_t blocks, bool emulate = false,
                       std::size_t sourceFailsAt = SIZE_MAX) {
        // The image and the stream stay members because verify needs the same bytes and the
        // checksums the stream collected while the write read it.
        m_image = MemoryStream::pattern(blocks);
        m_stream = std::make_unique<image::ChecksummedStream>(
            std::make_unique<MemoryStream>(m_image, sourceFailsAt));
        // WriteOptions{true} asks for a test write, which leaves the disc blank.
        return m_recorder->writeTrackAtOnce(*m_stream, WriteOptions{emulate});
    }

    // Valid only after write(): m_stream is null before then, and its checksums cover only what
    // the write actually read.
    Result<void> verify() { return m_recorder->verify(m_stream->checksums(), m_image.size(), 0); }

    std::string discBytes() const { return fs::readFileBytes(m_drive->imageFile()).value(); }

    RecorderLibrary m_library;
    std::unique_ptr<simdev::VirtualDrive> m_drive;
    std::unique_ptr<Recorder> m_recorder;
    std::vector<ProgressEntry> m_progress;
    std::vector<std::byte> m_image;
    std::unique_ptr<image::ChecksummedStream> m_stream;
};

TEST_F(SimRecorderTest, BlankDiscAnswersTheQueriesOfTheCheck) {
    EXPECT_EQ(m_recorder->discType(), 5);
    EXPECT_EQ(*m_recorder->usedSpace(), 0u);
    EXPECT_EQ(*m_recorder->freeSpace(), 4700372992u);
    EXPECT_TRUE(*m_recorder->isDiscBlank());
    auto track = m_recorder->trackInformation(kNextWritableTrack);
    ASSERT_TRUE(track);
    EXPECT_TRUE(track->nextWritableAddressValid);
    EXPECT_EQ(track->nextWritableAddress, 0u);
    EXPECT_EQ(m_recorder->identify()->vendor, "Lodestack");
}

TEST_F(SimRecorderTest, WrittenAndClosedDiscHoldsTheImageAndVerifies) {
    // 300 blocks of 2048 bytes give 614400 bytes; the disc file must hold exactly these and
    // nothing more.
    ASSERT_TRUE(write(300));
    ASSERT_TRUE(m_recorder->closeSession());
    ASSERT_TRUE(verify());
    const std::string bytes = discBytes();
    ASSERT_EQ(bytes.size(), m_image.size());
    EXPECT_EQ(0, std::memcmp(bytes.data(), m_image.data(), bytes.size()));
    EXPECT_EQ(*m_recorder->usedSpace(), m_image.size());
    EXPECT_FALSE(*m_recorder->isDiscBlank());
    // After the session is closed no space is free, although the blank disc offered far more than
    // was written.
    EXPECT_EQ(*m_recorder->freeSpace(), 0u);

    // Progress: write events (total, done) rising to the end, then verify (done, total).
    ASSERT_FALSE(m_progress.empty());
    EXPECT_EQ(m_progress.front().event, ProgressEvent::Write);
    const auto lastWrite = std::find_if(m_progress.rbegin(), m_progress.rend(),
                                        [](auto& p) { return p.event == ProgressEvent::Write; });
    EXPECT_EQ(lastWrite->first, m_image.size());
    EXPECT_EQ(lastWrite->second, m_image.size());
    EXPECT_EQ(m_progress.back().event, ProgressEvent::Verify);
    EXPECT_EQ(m_progress.back().first, m_image.size());
    EXPECT_EQ(m_progress.back().second, m_image.size());
}

TEST_F(SimRecorderTest, TestWriteRecordsNothing) {
    ASSERT_TRUE(write(40, true));
    EXPECT_TRUE(*m_recorder->isDiscBlank());
    // A test write reports progress but leaves the image file empty.
    EXPECT_TRUE(discBytes().empty());
    EXPECT_FALSE(m_progress.empty());
}

struct ChangedCase {
    std::size_t blocks;
    std::size_t changedByte;
    const char* error;
};

class DiscChangedTest : public SimRecorderTest,
                        public ::testing::WithParamInterface<ChangedCase> {};

// The disc is read back in pieces of 1 MiB on two threads: a change in any of them, also
// the short last one, names its blocks.
TEST_P(DiscChangedTest, FailsVerificationNamingTheChangedBlocks) {
    const ChangedCase& c = GetParam();
    ASSERT_TRUE(write(c.blocks));
    std::string bytes = discBytes();
    // Flips the lowest bit of one byte, then rewrites the file so the next read sees the change.
    bytes[c.changedByte] ^= 0x01;
    ASSERT_TRUE(fs::writeFileAtomically(m_drive->imageFile(), bytes));
    auto verified = verify();
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error().code, static_cast<int>(Exception::Miscompare));
    EXPECT_EQ(verified.error().message, c.error);
    EXPECT_EQ(m_recorder->lastStatus().status, static_cast<long>(Exception::Miscompare));
}

// The reported ranges follow blocks of 32: byte 40*2048+7 lies in block 40, named as 32-63; block
// 700 as 672-703; block 1499 of a 1500-block image falls in the short last range 1472-1499, which
// ends at the image's end.
INSTANTIATE_TEST_SUITE_P(
    Pieces, DiscChangedTest,
    ::testing::Values(ChangedCase{64, 40 * 2048 + 7, "blocks 32-63 differ from what was written"},
                      ChangedCase{1500, 700 * 2048, "blocks 672-703 differ from what was written"},
                      ChangedCase{1500, 1499 * 2048 + 5,
                                  "blocks 1472-1499 differ from what was written"}));

struct FaultCase {
    const char* key;
    const char* value;
    bool writeFails;
    Exception exception;
};

class SimFaultTest : public SimRecorderTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SimFaultTest, InjectedFaultFailsWithItsException) {
    // The fault is set after the recorder is open and still takes effect, because the recorder
    // reads the drive state again on each query.
    ASSERT_TRUE(m_drive->setFaults({{GetParam().key, GetParam().value}}));
    auto written = write(1000);
    if (GetParam().writeFails) {
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().code, static_cast<int>(GetParam().exception));
        EXPECT_EQ(m_recorder->lastStatus().status, static_cast<long>(GetParam().exception));
        return;
    }
    ASSERT_TRUE(written);
    // The verify and unreadable faults leave the write untouched; only reading back or comparing
    // the 1000 written blocks meets them.
    auto verified = verify();
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error().code, static_cast<int>(GetParam().exception));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SimFaultTest,
    ::testing::Values(FaultCase{"write-fail-at", "37", true, Exception::WriteFailed},
                      FaultCase{"verify", "fail", false, Exception::Miscompare},
                      FaultCase{"unreadable", "1048576:2048", false, Exception::ReadFailed}));

TEST_F(SimRecorderTest, WriteFailingPartWayLeavesAUsedDisc) {
    ASSERT_TRUE(m_drive->setFaults({{"write-fail-at", "50"}}));
    // Bytes written before the failure remain on the disc, so it counts as used and is no longer
    // blank.
    ASSERT_FALSE(write(1000));
    EXPECT_FALSE(*m_recorder->isDiscBlank());
    EXPECT_EQ(*m_recorder->usedSpace(), 500u * 2048);
}

TEST_F(SimRecorderTest, SourceFailureIsTheSourcesMessage) {
    auto written = write(1000, false, 700 * 2048);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, static_cast<int>(Exception::SourceFailed));
    // The error must carry the source's own message, found here by the path it names.
    EXPECT_NE(written.error().message.find("/src/file.bin"), std::string::npos);
}

TEST_F(SimRecorderTest, ImageLargerThanTheFreeSpaceIsRefused) {
    // The fixture's handle is dropped and the drive reopened by name; m_recorder still uses the
    // same drive.
    m_drive.reset();
    auto drive = simdev::VirtualDrive::open("d");
    ASSERT_TRUE(drive->openTray());
    ASSERT_TRUE(drive->takeDisc(simdev::drivesFolder() / "old.img"));
    ASSERT_TRUE(drive->insertBlank(2, 20 * 2048));
    // The blank holds 20 blocks, so a 21-block image is one block too large and is refused with
    // NoSpace.
    auto written = write(21);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, static_cast<int>(Exception::NoSpace));
}

TEST_F(SimRecorderTest, DvdPlusRCannotTestWrite) {
    ASSERT_TRUE(m_drive->openTray());
    ASSERT_TRUE(m_drive->takeDisc(simdev::drivesFolder() / "old.img"));
    ASSERT_TRUE(m_drive->insertBlank(13, std::nullopt));
    // A test write on a type-13 disc fails with NotSupported.
    auto written = write(4, true);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, static_cast<int>(Exception::NotSupported));
}

TEST_F(SimRecorderTest, OpenTrayOrNoDiscAnswersEmpty) {
    ASSERT_TRUE(m_drive->openTray());
    // An open tray reports type 14, and so does a closed tray with no disc; space queries fail
    // with NotReady.
    EXPECT_EQ(m_recorder->discType(), 14);
    auto used = m_recorder->usedSpace();
    ASSERT_FALSE(used);
    EXPECT_EQ(used.error().code, static_cast<int>(Exception::NotReady));
    ASSERT_TRUE(m_drive->takeDisc(simdev::drivesFolder() / "old.img"));
    ASSERT_TRUE(m_drive->closeTray());
    EXPECT_EQ(m_recorder->discType(), 14);
}

TEST_F(SimRecorderTest, FlappingTypeNeverAnswersTheSameTwiceInARow) {
    ASSERT_TRUE(m_drive->setFaults({{"type-flaps", "yes"}}));
    int previous = m_recorder->discType();
    for (int i = 0; i < 10; ++i) {
        const int next = m_recorder->discType();
        EXPECT_NE(next, previous);
        previous = next;
    }
}

TEST_F(SimRecorderTest, SpeedSnapsToTheHighestAcceptedNotAboveTheRequest) {
    simdev::DriveState state = *m_drive->load();
    // Worked cases: 176 lies below every accepted speed and gets 706, the lowest; 1056 gets 706,
    // the highest not above it; 9152 gets 2800.
    state.speeds = {706, 1400, 2800};
    ASSERT_TRUE(m_drive->save(state));
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> cases{
        {176, 706}, {706, 706}, {1056, 706}, {1400, 1400}, {2799, 1400}, {9152, 2800}};
    for (const auto& [asked, got] : cases) {
        ASSERT_TRUE(m_recorder->setSpeeds(kHighestReadSpeed, asked));
        EXPECT_EQ(m_recorder->speeds()->writeKBps, got) << asked;
    }
}

TEST_F(SimRecorderTest, EjectOpensTheTray) {
    ASSERT_TRUE(m_recorder->eject());
    // load() reads the drive state again, so this sees what eject saved.
    EXPECT_TRUE(m_drive->load()->trayOpen);
}

// Two writers on one drive would mix their discs: the drive belongs to the first
// from open to eject (or until it lets go), and the second is told it is busy.
TEST_F(SimRecorderTest, SecondWriterFindsTheDriveBusyUntilTheFirstEjects) {
    // m_recorder still holds the drive, so this open is refused.
    auto second = m_library.open("sim:d", {});
    ASSERT_FALSE(second);
    EXPECT_EQ(exceptionNumber(second.error()), static_cast<long>(Exception::DeviceBusy));
    EXPECT_NE(second.error().message.find("sim:d: the drive is busy"), std::string::npos);

    ASSERT_TRUE(m_recorder->eject());
    auto afterEject = m_library.open("sim:d", {});
    ASSERT_TRUE(afterEject);
    EXPECT_FALSE(m_library.open("sim:d", {}));
    // Destroying the recorder releases the drive without an eject, so the next open succeeds.
    afterEject->reset();
    EXPECT_TRUE(m_library.open("sim:d", {}));
}

}  // namespace
}  // namespace lodestack::recorder::sim
