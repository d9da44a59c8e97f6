// The exchange of one command block for a reply: draining, chunk assembly, the
// buffer capacity, empty reads, the flags of the final chunk and the log line.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "traybot/robot/robot_channel.h"
#include "traybot/robot/tests/scripted_link.h"

namespace lodestack::traybot {
namespace {

using testing::RecordedEffects;
using testing::ScriptedLink;

// The cases use this block where they need a block whose reply gets none of the ID-read or
// write-id handling.
constexpr CommandBlock kSomeMove{'R', 0x01};

// chunks are what the scripted link gives after the write ("" is an empty read); complete and text
// are what the exchange must return.
struct AssemblyCase {
    const char* name;
    CommandBlock block;
    std::size_t capacity;
    std::vector<std::string> chunks;
    bool complete;
    std::string text;
};

class ReplyAssembly : public ::testing::TestWithParam<AssemblyCase> {};

TEST_P(ReplyAssembly, JoinsChunksAsTheProtocolSays) {
    const AssemblyCase& c = GetParam();
    ScriptedLink::Log log;
    RecordedEffects effects;
    RobotChannel channel(std::make_unique<ScriptedLink>(log, c.chunks), effects);

    // The cases pin these rules: chunks are joined with ';', a chunk ends at its first zero byte,
    // and the write-id block completes on an exact "OK" chunk with empty text, leaving later
    // chunks unread.
    const ExchangeReply reply = channel.exchange(c.block, c.capacity);

    EXPECT_EQ(reply.complete, c.complete);
    EXPECT_EQ(reply.text, c.text);
    ASSERT_EQ(log.writes.size(), 1u);
    // Each case also checks that exactly one block was written and that it was the case's own
    // block.
    EXPECT_EQ(log.writes[0], c.block.bytes());
}

// Worked capacities: "AT+OK" needs 5 bytes plus the terminator, so 6, and at 5 nothing is kept.
// "ABCDEF;" needs 8 with the terminator, so capacity 7 fails empty. Capacity 10 keeps "ABCDEF;"
// but has no room for "AT+OK". In an ID read after "OK", the parts join with no separator, so
// "1234" and "5678" become "12345678". There, "OK;1234;AT+OK" needs 14 with the terminator, so
// capacity 13 stops at "OK;1234".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyAssembly,
    ::testing::Values(
        AssemblyCase{"SingleFinalChunk", kStatusQuery, 64, {"AT+OK"}, true, "AT+OK"},
        AssemblyCase{
            "ChunksSeparatedBySemicolon", kSomeMove, 64, {"A", "B", "AT+X"}, true, "A;B;AT+X"},
        AssemblyCase{
            "EmptyReadsBetweenChunks", kSomeMove, 64, {"", "A", "", "", "AT+X"}, true, "A;AT+X"},
        AssemblyCase{
            "ChunkCutAtZeroByte", kSomeMove, 64, {std::string("AT+OK\0junk", 10)}, true, "AT+OK"},
        AssemblyCase{"IdReadIsMultiPart",
                     kReadIdFirstPart,
                     64,
                     {"OK", "1234", "5678", "AT+OK"},
                     true,
                     "OK;12345678;AT+OK"},
        AssemblyCase{"OkOnlySwitchesAnIdRead",
                     kSomeMove,
                     64,
                     {"OK", "1234", "AT+OK"},
                     true,
                     "OK;1234;AT+OK"},
        AssemblyCase{"WriteCommandTakenOnOk", kWriteId, 64, {"OK", "AT+never read"}, true, ""},
        AssemblyCase{
            "WriteCommandOtherChunksJoined", kWriteId, 64, {"OKAY", "AT+OK"}, true, "OKAY;AT+OK"},
        AssemblyCase{"FinalChunkFillsBufferExactly", kStatusQuery, 6, {"AT+OK"}, true, "AT+OK"},
        AssemblyCase{"FinalChunkOneByteTooLong", kStatusQuery, 5, {"AT+OK"}, false, ""},
        AssemblyCase{
            "PlainChunkNeedsRoomForSeparator", kSomeMove, 7, {"ABCDEF", "AT+OK"}, false, ""},
        AssemblyCase{
            "OverflowKeepsWhatFitted", kSomeMove, 10, {"ABCDEF", "AT+OK"}, false, "ABCDEF;"},
        AssemblyCase{"MultiPartFinalCountsItsSeparator",
                     kReadIdFirstPart,
                     13,
                     {"OK", "1234", "AT+OK"},
                     false,
                     "OK;1234"},
        AssemblyCase{"MultiPartFinalJustFits",
                     kReadIdFirstPart,
                     14,
                     {"OK", "1234", "AT+OK"},
                     true,
                     "OK;1234;AT+OK"},
        AssemblyCase{"NoFinalChunk", kSomeMove, 64, {"A", "B"}, false, "A;B;"}),
    [](const auto& info) { return std::string(info.param.name); });

// The stale chunks sit on the link before the write. The exchange must read them away first, so
// the stale "AT+E01" neither becomes the reply nor sets the motor error.
TEST(Exchange, DrainsStaleChunksBeforeWriting) {
    ScriptedLink::Log log;
    RecordedEffects effects;
    RobotChannel channel(
        std::make_unique<ScriptedLink>(log, std::vector<std::string>{"AT+OK"},
                                       std::vector<std::string>{"AT+E01", "left over"}),
        effects);

    const ExchangeReply reply = channel.exchange(kStatusQuery, 64);

    EXPECT_TRUE(reply.complete);
    EXPECT_EQ(reply.text, "AT+OK");
    EXPECT_FALSE(effects.motorError);
}

// With 29 empty reads the reply arrives on the 30th read and completes. With 30 empty reads the
// exchange gives up at the 30th read and never takes "AT+OK".
TEST(Exchange, FailsAtTheThirtiethEmptyRead) {
    for (const int emptyReads : {29, 30}) {
        ScriptedLink::Log log;
        RecordedEffects effects;
        std::vector<std::string> reply(static_cast<std::size_t>(emptyReads), "");
        reply.push_back("AT+OK");
        RobotChannel channel(std::make_unique<ScriptedLink>(log, reply), effects);

        const ExchangeReply result = channel.exchange(kStatusQuery, 64);

        EXPECT_EQ(result.complete, emptyReads < 30) << emptyReads << " empty reads";
        EXPECT_EQ(log.readsAfterWrite, emptyReads < 30 ? emptyReads + 1 : 30);
    }
}

// A refused write fails the exchange. failReadAfterWrite = 1 makes the second read fail, so the
// reply keeps "A;", what was joined so far.
TEST(Exchange, FailedWriteOrReadFailsTheExchange) {
    ScriptedLink::Log log;
    RecordedEffects effects;
    auto refusing = std::make_unique<ScriptedLink>(log, std::vector<std::string>{"AT+OK"});
    refusing->failWrite = true;
    RobotChannel writeFails(std::move(refusing), effects);
    EXPECT_FALSE(writeFails.exchange(kStatusQuery, 64).complete);

    auto breaking = std::make_unique<ScriptedLink>(log, std::vector<std::string>{"A", "AT+OK"});
    breaking->failReadAfterWrite = 1;
    RobotChannel readFails(std::move(breaking), effects);
    const ExchangeReply reply = readFails.exchange(kSomeMove, 64);
    EXPECT_FALSE(reply.complete);
    EXPECT_EQ(reply.text, "A;");
}

struct MarkerCase {
    std::vector<std::string> chunks;
    bool full;
    bool motorError;
};

// The expected flags: E02 and E03 after "AT+" set full, E01 and E05 set the motor error, and
// "AT+OK" sets neither. "E02 AT+S00" shows that an E02 ahead of the AT+ part sets nothing.
TEST(Exchange, FinalChunkMarkersSetTheUnitFlags) {
    const MarkerCase cases[] = {
        {{"AT+OK"}, false, false}, {{"AT+E02"}, true, false}, {{"BIN", "AT+E03"}, true, false},
        {{"AT+E05"}, false, true}, {{"AT+E01"}, false, true}, {{"E02 AT+S00"}, false, false},
    };
    for (const MarkerCase& c : cases) {
        ScriptedLink::Log log;
        RecordedEffects effects;
        RobotChannel channel(std::make_unique<ScriptedLink>(log, c.chunks), effects);
        ASSERT_TRUE(channel.exchange(kSomeMove, 64).complete);
        EXPECT_EQ(effects.full, c.full) << c.chunks.back();
        EXPECT_EQ(effects.motorError, c.motorError) << c.chunks.back();
    }
}

// Nothing is logged while identifiedRobotId is empty. Once it is set, each exchange logs "[id]
// <block text> = <reply>", and the cases pin the text of three blocks.
TEST(Exchange, LogsRepliesOfIdentifiedUnitsOnly) {
    ScriptedLink::Log log;
    RecordedEffects effects;
    RobotChannel channel(std::make_unique<ScriptedLink>(log, std::vector<std::string>{"AT+OK"}),
                         effects);
    ASSERT_TRUE(channel.exchange(kStatusQuery, 64).complete);
    EXPECT_TRUE(effects.lines.empty());

    effects.robotId = "20240131235959";
    const std::pair<CommandBlock, std::string> cases[] = {
        {kStatusQuery, "[20240131235959] AT+? = AT+OK"},
        {kReadIdSecondPart, "[20240131235959] AT+I01 = AT+OK"},
        {kTakeFromInputForPrinter, "[20240131235959] AT+R90 = AT+OK"},
    };
    for (const auto& [block, line] : cases) {
        RobotChannel identified(
            std::make_unique<ScriptedLink>(log, std::vector<std::string>{"AT+OK"}), effects);
        ASSERT_TRUE(identified.exchange(block, 64).complete);
        EXPECT_EQ(effects.lines.back(), line);
    }
}

// Answers every block after two empty reads, and notes a block written while the
// previous one is still unanswered.
class SlowLink final : public RobotLink {
public:
    // interleaved becomes true when a write arrives while reads for the previous write are still
    // pending.
    std::atomic<bool> interleaved = false;
    std::atomic<int> exchanges = 0;

    Result<void> write(const CommandBytes&) override {
        std::lock_guard guard(m_lock);
        if (m_pendingReads > 0) {
            interleaved = true;
        }
        // Each exchange takes three reads: two empty ones, then "AT+OK" on the third.
        m_pendingReads = 3;
        return {};
    }
    Result<std::string> read() override {
        // The sleep widens the window in which the other thread could write between this
        // exchange's reads.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::lock_guard guard(m_lock);
        if (m_pendingReads == 0) {
            return std::string();
        }
        if (--m_pendingReads > 0) {
            return std::string();
        }
        ++exchanges;
        return std::string("AT+OK");
    }

private:
    std::mutex m_lock;
    int m_pendingReads = 0;
};

// Two threads run 25 exchanges each on one channel. For the test to pass, each exchange must
// finish before the next write, so none is interleaved and all 50 replies arrive.
TEST(Exchange, ExchangesOnOneUnitNeverInterleave) {
    RecordedEffects effects;
    auto link = std::make_unique<SlowLink>();
    SlowLink& slow = *link;
    RobotChannel channel(std::move(link), effects);
    auto worker = [&channel] {
        for (int i = 0; i < 25; ++i) {
            EXPECT_TRUE(channel.exchange(kStatusQuery, 64).complete);
        }
    };
    std::thread first(worker);
    std::thread second(worker);
    first.join();
    second.join();
    EXPECT_FALSE(slow.interleaved);
    EXPECT_EQ(slow.exchanges, 50);
}

}  // namespace
}  // namespace lodestack::traybot
