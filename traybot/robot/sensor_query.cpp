/*
 * Reads one sensor's state by repeating the sensor query over a RobotChannel, with a 150 ms pause
 * between readings. The '0' and '1' readings are counted: a reading of one value resets the other
 * value's count, and any other character leaves both counts alone. The first value to reach three
 * wins. A failed or malformed reply ends the query at once, and so do 20 readings without a
 * winner.
 */
#include "traybot/robot/sensor_query.h"

#include <chrono>
#include <string_view>

namespace lodestack::traybot {

namespace {

constexpr std::chrono::milliseconds kPauseBetweenReadings{150};
constexpr int kAgreeingReadings = 3;

// The index counts from the start of the whole reply text, "AT+OK" included, not from the first
// sensor character.
std::optional<char> readSensorOnce(RobotChannel& channel, std::uint8_t sensorIndex) {
    const ExchangeReply reply = channel.exchange(kSensorQuery, kReplyCapacitySmall);
    const std::string_view text = reply.text;
    if (!reply.complete || text.find("OK") == std::string_view::npos ||
        text.find("AT+O") == std::string_view::npos) {
        return std::nullopt;
    }
    // A reply too short for the index reads like any other character: no vote.
    return sensorIndex < text.size() ? text[sensorIndex] : '\0';
}

}  // namespace

std::optional<char> querySensor(RobotChannel& channel, std::uint8_t sensorIndex, Clock& clock) {
    int zeros = 0;
    int ones = 0;
    // Example: the readings 1,0,1,1,1 give ones 1, then zeros 1 and ones 0, then ones 1, 2 and 3,
    // so '1' comes back at the fifth reading.
    for (int reading = 0; reading < kMaxSensorReadings; ++reading) {
        // There is no pause before the first reading, so n readings cost n-1 pauses.
        if (reading > 0) {
            clock.sleepFor(kPauseBetweenReadings);
        }
        const auto value = readSensorOnce(channel, sensorIndex);
        if (!value) {
            return std::nullopt;
        }
        if (*value == '0') {
            ++zeros;
            ones = 0;
        } else if (*value == '1') {
            ++ones;
            zeros = 0;
        }
        if (zeros == kAgreeingReadings) {
            return '0';
        }
        if (ones == kAgreeingReadings) {
            return '1';
        }
    }
    return std::nullopt;
}

}  // namespace lodestack::traybot
