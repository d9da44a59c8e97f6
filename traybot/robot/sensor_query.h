#pragma once
// The sensor query: the 'C' block's reply carries one character per sensor. A
// reading counts once three readings in a row agree; noise between them is ignored.

#include <cstdint>
#include <optional>

#include "traybot/ports/clock.h"
#include "traybot/robot/robot_channel.h"

namespace lodestack::traybot {

// The readings a query takes at most before it gives up without three agreeing.
inline constexpr int kMaxSensorReadings = 20;

// '0' or '1'; nullopt when an exchange fails, a reply carries no sensor states
// ("OK" and "AT+O"), or no value settles.
std::optional<char> querySensor(RobotChannel& channel, std::uint8_t sensorIndex, Clock& clock);

}  // namespace lodestack::traybot
