// The sensor query: three agreeing readings, noise ignored, failures and the bound.
#include <gtest/gtest.h>

#include <deque>

#include "traybot/robot/sensor_query.h"
#include "traybot/robot/tests/scripted_link.h"

namespace lodestack::traybot {
namespace {

// Index 9 falls on the fifth character after "AT+OK" in the replies that sensorReply builds.
constexpr std::uint8_t kIndex = 9;

// Answers each sensor query with the next reply of the script, repeating the last.
class SensorLink final : public RobotLink {
public:
    explicit SensorLink(std::vector<std::string> replies) : m_replies(std::move(replies)) {}
    int queries = 0;

    // Each write loads the next scripted reply, and the min keeps repeating the last one once the
    // script runs out.
    Result<void> write(const CommandBytes& block) override {
        EXPECT_EQ(block, kSensorQuery.bytes());
        m_pending = m_replies[std::min<std::size_t>(queries, m_replies.size() - 1)];
        ++queries;
        return {};
    }
    // std::exchange empties m_pending, so only the first read after a write gets the reply; later
    // reads are empty until the next write.
    Result<std::string> read() override { return std::exchange(m_pending, std::string()); }

private:
    std::vector<std::string> m_replies;
    std::string m_pending;
};

// "AT+OK" and sensor characters, the value under test at kIndex.
std::string sensorReply(char value) {
    // "AT+OK" is followed by 13 zeros, so the reply holds both "OK" and "AT+O", as the query
    // requires, and index 9 is in range.
    std::string reply = "AT+OK0000000000000";
    reply[kIndex] = value;
    return reply;
}

// Records each requested pause instead of sleeping, so the test can check the count and length of
// the pauses without waiting.
struct FakeClock final : Clock {
    std::vector<std::chrono::milliseconds> pauses;
    std::tm localNow() const override { return {}; }
    void sleepFor(std::chrono::milliseconds pause) override { pauses.push_back(pause); }
};

// queries is the expected number of sensor blocks written; the test also expects queries - 1
// pauses of 150 ms each.
struct SensorCase {
    const char* name;
    std::string readings;  // one character per reading
    std::optional<char> result;
    int queries;
};

class SensorAgreement : public ::testing::TestWithParam<SensorCase> {};

TEST_P(SensorAgreement, ReturnsTheValueOfThreeReadingsInARow) {
    const SensorCase& c = GetParam();
    std::vector<std::string> replies;
    for (char reading : c.readings) {
        replies.push_back(sensorReply(reading));
    }
    auto link = std::make_unique<SensorLink>(replies);
    SensorLink& sensor = *link;
    testing::RecordedEffects effects;
    RobotChannel channel(std::move(link), effects);
    FakeClock clock;

    EXPECT_EQ(querySensor(channel, kIndex, clock), c.result);
    EXPECT_EQ(sensor.queries, c.queries);
    ASSERT_EQ(clock.pauses.size(), static_cast<std::size_t>(c.queries - 1));
    for (const auto pause : clock.pauses) {
        EXPECT_EQ(pause, std::chrono::milliseconds(150));
    }
}

// In "10111" the 0 resets the count of ones, so '1' settles at the fifth reading. In "1x1?1" the x
// and ? leave the count alone. "0101…" never reaches three and stops at 20 of its 22 readings.
INSTANTIATE_TEST_SUITE_P(Cases, SensorAgreement,
                         ::testing::Values(SensorCase{"ThreeOnes", "111", '1', 3},
                                           SensorCase{"ThreeZeros", "000", '0', 3},
                                           SensorCase{"OtherValueRestartsTheCount", "10111", '1',
                                                      5},
                                           SensorCase{"NoiseLeavesTheCount", "1x1?1", '1', 5},
                                           SensorCase{"NoiseBetweenZeros", "00-0", '0', 4},
                                           SensorCase{"GivesUpAfterTwentyReadings",
                                                      "0101010101010101010101", std::nullopt, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every script fails the query. The last one gives a good first reading and then "AT+OX", which
// holds "AT+O" but no "OK", so the query stops at the second reading.
TEST(SensorQuery, FailsOnAReplyWithoutSensorStates) {
    const std::vector<std::string> badReplies[] = {
        {"AT+E01"},             // motor error instead of sensor states
        {"OK;AT+S00"},          // no "AT+O"
        {"AT+O1111111111111"},  // no "OK"
        {sensorReply('1'), "AT+OX"},
    };
    for (const auto& replies : badReplies) {
        testing::RecordedEffects effects;
        RobotChannel channel(std::make_unique<SensorLink>(replies), effects);
        FakeClock clock;
        EXPECT_EQ(querySensor(channel, kIndex, clock), std::nullopt) << replies.back();
    }
}

// An empty script gives only empty reads after the write, so the exchange fails and the query
// stops after a single written block, without trying again.
TEST(SensorQuery, FailsWhenTheExchangeFails) {
    testing::ScriptedLink::Log log;
    testing::RecordedEffects effects;
    RobotChannel channel(std::make_unique<testing::ScriptedLink>(log, std::vector<std::string>{}),
                         effects);
    FakeClock clock;
    EXPECT_EQ(querySensor(channel, kIndex, clock), std::nullopt);
    EXPECT_EQ(log.writes.size(), 1u);
}

}  // namespace
}  // namespace lodestack::traybot
