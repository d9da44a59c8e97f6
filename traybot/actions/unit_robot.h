#pragma once
// The robot side of a unit as the workers see it: exchanges of command blocks and
// sensor readings. Exchanges mark the unit full or in motor error through the
// unit's own reply effects.

#include <cstdint>
#include <optional>

#include "traybot/ports/clock.h"
#include "traybot/robot/robot_channel.h"
#include "traybot/units/autoloader.h"

namespace lodestack::traybot {

class UnitRobot {
public:
    virtual ~UnitRobot() = default;
    virtual ExchangeReply exchange(TDTXList& unit, const CommandBytes& block,
                                   std::size_t capacity) = 0;
    // '0' or '1'; nullopt when the query failed.
    virtual std::optional<char> querySensor(TDTXList& unit, std::uint8_t sensorIndex) = 0;

    ExchangeReply exchange(TDTXList& unit, const CommandBlock& block,
                           std::size_t capacity = kReplyCapacitySmall) {
        return exchange(unit, block.bytes(), capacity);
    }
};

// Talks through each unit's own channel; a unit without one fails every exchange.
class ChannelUnitRobot final : public UnitRobot {
public:
    explicit ChannelUnitRobot(Clock& clock) : m_clock(clock) {}

    using UnitRobot::exchange;
    ExchangeReply exchange(TDTXList& unit, const CommandBytes& block,
                           std::size_t capacity) override;
    std::optional<char> querySensor(TDTXList& unit, std::uint8_t sensorIndex) override;

private:
    Clock& m_clock;
};

}  // namespace lodestack::traybot
