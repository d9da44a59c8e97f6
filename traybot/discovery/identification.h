#pragma once
// Identification of a unit: its robot ID read from the robot (or a new one from the
// date and time, written and read back), its registry key, and the first entries of
// its status file. One unit at a time, whoever asks.

#include <ctime>
#include <mutex>
#include <optional>
#include <string>

#include "traybot/ports/clock.h"
#include "traybot/robot/robot_channel.h"
#include "traybot/units/autoloader.h"
#include "traybot/units/unit_store.h"

namespace lodestack::traybot {

inline constexpr std::size_t kRobotIdDigits = 14;

// The digits the robot holds as its ID (up to 14); nullopt when an exchange failed.
std::optional<std::string> readRobotId(RobotChannel& channel);

// "%04d%02d%02d%02d%02d%02d" of the local date and time.
std::string robotIdFromTime(const std::tm& local);

class Identifier {
public:
    Identifier(Clock& clock, const UnitStore& store) : m_clock(clock), m_store(store) {}

    // True when the unit is identified, now or before. On failure the unit keeps no
    // robot ID, stays unpublished and is tried again at its next check.
    bool identify(TDTXList& unit);

private:
    std::optional<std::string> obtainRobotId(RobotChannel& channel);
    std::string freshRobotId();
    void publish(TDTXList& unit, const std::string& robotId);
    void queryStatusAndBins(TDTXList& unit);
    void publishBins(TDTXList& unit, std::string_view key, std::uint8_t count);

    std::mutex m_lock;  // the identification lock
    Clock& m_clock;
    const UnitStore& m_store;
    std::string m_lastIssued;  // the latest new ID a robot took, so that none is given twice
};

}  // namespace lodestack::traybot
