/*
 * Tests the timed block-device wrapper and opening discs through virtual drives. The timed-read
 * tests wrap a 64 KiB memory device with injected faults and check that a stalled read gives up
 * with ETIMEDOUT, that a stall within the policy's bounds still succeeds, and that an unreadable
 * range gives EIO. LateDevice checks that a read given up on never writes into the caller's buffer
 * later. The virtual-drive tests build a UDF fixture, write its image under LODESTACK_HOME, insert
 * it into a drive and open it by its "sim:" id. They also check that faults declared for the drive
 * make reads fail.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "discfs/device/device_opener.h"
#include "discfs/device/read_faults.h"
#include "discfs/device/timed_block_device.h"
#include "discfs/disc_file_system.h"
#include "discfs/tests/support/tree_snapshot.h"
#include "discfs/tests/support/udf_fixture.h"
#include "platform/virtual/virtual_drive.h"

namespace lodestack::discfs {
namespace {

using namespace std::chrono_literals;

// Tight bounds, so a stalled read is given up on quickly; the one-hour stall in the first test
// lies far beyond them.
constexpr TimedReadPolicy kQuickPolicy{10, 10ms};

// Byte i holds i % 251, so every offset's expected value can be computed: offset 10000 holds 10000
// % 251 = 211. Since 2048 % 251 = 40, neighbouring 2048-byte blocks also start with different
// values.
std::vector<std::byte> numbered(std::size_t size) {
    std::vector<std::byte> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::byte>(i % 251);
    }
    return bytes;
}

// A 64 KiB memory device named "sim:test" whose reads in the given byte ranges meet the given
// faults.
std::shared_ptr<BlockDevice> memoryWith(std::vector<FaultRange> ranges) {
    return withReadFaults(std::make_shared<MemoryBlockDevice>(numbered(64 * 1024), "sim:test"),
                          std::make_shared<RangeReadFaults>(std::move(ranges)));
}

TEST(TimedRead, AbandonsAStalledReadAndGoesOnReading) {
    TimedBlockDevice device(memoryWith({{4096, 8192, {ReadFault::Stalled, 1h}}}), kQuickPolicy);
    std::vector<std::byte> out(2048);
    // This offset lies in the stalled range, so the timed read has to give up.
    auto stalled = device.read(4096, out);
    ASSERT_FALSE(stalled);
    EXPECT_EQ(stalled.error().code, ETIMEDOUT);
    // The error names the device, so the message says which drive stalled.
    EXPECT_NE(stalled.error().message.find("sim:test"), std::string::npos);

    // A read outside the stalled range must still work after a timeout; 2048 bytes from offset
    // 10000 must match the pattern.
    ASSERT_TRUE(device.read(10000, out));
    const auto expected = numbered(64 * 1024);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), expected.begin() + 10000));
}

TEST(TimedRead, WaitsForADriveThatAnswersWithinItsPolls) {
    TimedBlockDevice device(memoryWith({{0, 2048, {ReadFault::Stalled, 30ms}}}),
                            TimedReadPolicy{10, 100ms});
    std::vector<std::byte> out(2048);
    // The 30ms stall fits within this policy's bounds, so the read finishes instead of timing out;
    // out[5] is 5 % 251 = 5.
    ASSERT_TRUE(device.read(0, out));
    EXPECT_EQ(out[5], std::byte{5});
}

TEST(TimedRead, ReportsUnreadableRanges) {
    TimedBlockDevice device(memoryWith({{2048, 4096, {ReadFault::Unreadable, 0ms}}}), kQuickPolicy);
    std::vector<std::byte> out(4096);
    // This 4096-byte read from 0 overlaps the unreadable range at 2048, so the whole read fails
    // even though its first block is fine.
    auto failed = device.read(0, out);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, EIO);
}

// A drive that ignores cancelling and answers late, into whatever buffer it was given.
class LateDevice : public BlockDevice {
public:
    std::uint64_t size() const override { return 1 << 20; }
    std::string name() const override { return "late"; }
    // Only a read at offset 0 waits for release(); any other offset answers at once with 'X'
    // bytes.
    Result<void> read(std::uint64_t offset, std::span<std::byte> out) override {
        std::unique_lock lock(m_mutex);
        if (offset == 0) {
            // The predicate form copes with spurious wakeups and with release() arriving before
            // the wait starts.
            m_changed.wait(lock, [&] { return m_released; });
        }
        std::fill(out.begin(), out.end(), std::byte{'X'});
        return {};
    }
    // Lets a pending read at offset 0 finish and fill its buffer.
    void release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
};

TEST(TimedRead, AnAbandonedReadNeverWritesIntoTheCallersBuffer) {
    auto late = std::make_shared<LateDevice>();
    TimedBlockDevice device(late, kQuickPolicy);
    std::vector<std::byte> abandoned(512, std::byte{'?'});
    // LateDevice holds this read until release(), so the timed read gives up on it.
    ASSERT_FALSE(device.read(0, abandoned));
    late->release();
    std::vector<std::byte> next(512);
    ASSERT_TRUE(device.read(4096, next));  // runs after the late read has finished
    EXPECT_EQ(next[0], std::byte{'X'});
    // The late read filled a buffer with 'X' after it was given up on. The caller's buffer still
    // holds '?', so that write went somewhere else.
    EXPECT_TRUE(std::all_of(abandoned.begin(), abandoned.end(),
                            [](std::byte b) { return b == std::byte{'?'}; }));
}

// A virtual drive made as simdrive makes one, holding the fixture's image.
simdev::VirtualDrive driveWithDisc(const std::string& name, const testing::UdfFixture& fixture) {
    // Creates the named drive; the test aborts its expectations if creation fails.
    auto drive = simdev::VirtualDrive::create(name, "", "");
    EXPECT_TRUE(drive) << drive.error().message;
    // The drive's image file is <name>.img under LODESTACK_HOME, written from the fixture's bytes.
    const auto image = std::filesystem::path(std::getenv("LODESTACK_HOME")) / (name + ".img");
    // flat() copies the whole sparse image, which stays small for these fixtures.
    const auto bytes = fixture.image->flat();
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(drive->insertImage(image, std::nullopt));
    // The drive is returned so a test can declare faults on it.
    return std::move(*drive);
}

TEST(VirtualDrive, OpensTheDiscImageOfTheNamedDrive) {
    auto fixture = testing::buildUdfFixture({{"a.txt", false, "alpha"}}, {0x0201, "Drive disc"});
    // The returned drive is dropped; openDisc finds the disc through the drive's name alone.
    driveWithDisc("dvd1", fixture);
    auto disc = openDisc("sim:dvd1");
    ASSERT_TRUE(disc) << disc.error().message;
    EXPECT_EQ((*disc)->volumeLabel(), "Drive disc");
    auto file = (*disc)->openFile("a.txt");
    ASSERT_TRUE(file);
    EXPECT_EQ(*testing::readWholeFile(**file), "alpha");
}

TEST(VirtualDrive, ReadsFailWhereTheDrivesIniDeclaresFaults) {
    auto fixture = testing::buildUdfFixture(
        {{"good.txt", false, "fine"}, {"bad.txt", false, "lost"}}, {0x0201});
    const std::uint64_t badData = fixture.dataOffset.at("bad.txt");
    auto drive = driveWithDisc("faulty", fixture);
    // The fault covers 2048 bytes from bad.txt's data offset, which holds all of its four bytes;
    // good.txt's data lies in another block.
    ASSERT_TRUE(drive.setFaults({{"unreadable", std::to_string(badData) + ":2048"}}));
    auto disc = openDisc("sim:faulty");
    ASSERT_TRUE(disc) << disc.error().message;
    auto good = (*disc)->openFile("good.txt");
    ASSERT_TRUE(good);
    EXPECT_EQ(*testing::readWholeFile(**good), "fine");
    auto bad = (*disc)->openFile("bad.txt");
    ASSERT_TRUE(bad);
    auto read = testing::readWholeFile(**bad);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, EIO);
}

TEST(VirtualDrive, RefusesDeviceIdsThatNameNoDrive) {
    // Rejected ids: empty or dot names, a path that climbs out, a name with a colon, a drive that
    // was never made, ids without the "sim:" prefix and a drive letter.
    for (const char* id :
         {"sim:", "sim:.", "sim:..", "sim:../Drives/x", "sim:a:b", "sim:nothing", "dvd1", "E:"}) {
        EXPECT_FALSE(openDevice(id)) << id;
    }
}

}  // namespace
}  // namespace lodestack::discfs
