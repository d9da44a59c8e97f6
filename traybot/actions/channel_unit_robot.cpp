/*
 * Sends exchanges and sensor queries over the unit's own robot channel. A unit without a channel
 * gets an empty reply or no reading, which callers treat as a failed exchange.
 */
#include "traybot/actions/unit_robot.h"

#include "traybot/robot/sensor_query.h"

namespace lodestack::traybot {

ExchangeReply ChannelUnitRobot::exchange(TDTXList& unit, const CommandBytes& block,
                                         std::size_t capacity) {
    RobotChannel* channel = unit.channel.get();
    return channel ? channel->exchange(block, capacity) : ExchangeReply{};
}

std::optional<char> ChannelUnitRobot::querySensor(TDTXList& unit, std::uint8_t sensorIndex) {
    RobotChannel* channel = unit.channel.get();
    if (!channel) {
        return std::nullopt;
    }
    // The sensor query is given this robot's clock, so its timing comes from the clock this object
    // was built with.
    return traybot::querySensor(*channel, sensorIndex, m_clock);
}

}  // namespace lodestack::traybot
