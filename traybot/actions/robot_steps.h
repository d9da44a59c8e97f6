#pragma once
// The steps every worker is built from: a command block that must be answered
// without a motor error, a sensor reading, and a drive tray moved and checked
// against the unit's tray sensor.

#include <optional>
#include <string>
#include <string_view>

#include "platform/virtual/autoloader_models.h"
#include "traybot/actions/worker_ports.h"

namespace lodestack::traybot {

// How a step ended: on, with a failure text, or broken off (a failed exchange or a
// motor error, which the unit's flags tell apart).
struct StepResult {
    enum class Kind { Ok, Failure, Broken };
    Kind kind = Kind::Ok;
    std::string text;

    static StepResult ok() { return {}; }
    static StepResult failure(std::string_view text) { return {Kind::Failure, std::string(text)}; }
    static StepResult broken() { return {Kind::Broken, {}}; }
    bool isOk() const { return kind == Kind::Ok; }
};

class RobotSteps {
public:
    explicit RobotSteps(WorkerPorts& ports) : m_ports(ports) {}

    // The reply when it came whole and the unit reported no motor error.
    std::optional<std::string> send(TDTXList& unit, const CommandBlock& block);
    std::optional<char> sensor(TDTXList& unit, std::uint8_t index);
    // True when the sensor reads `value`; nullopt when the query failed.
    std::optional<bool> sensorReads(TDTXList& unit, std::uint8_t index, char value);

    // Opens the tray; with a sensor row a tray still in gives error 041, clears the
    // unit's ready flag and logs "Tray out error".
    StepResult openTray(TDTXList& unit, const TItemList& drive,
                        const std::optional<autoloader::TraySensorRow>& row);
    // Closes the tray; with a sensor row a tray still out gives error 042, clears
    // the unit's ready flag and logs "Tray in error".
    StepResult closeTray(TDTXList& unit, const TItemList& drive,
                         const std::optional<autoloader::TraySensorRow>& row);
    // With a sensor row, the tray sensor at `index` reading `failValue` fails the step.
    StepResult checkSensor(TDTXList& unit, const std::optional<autoloader::TraySensorRow>& row,
                           std::uint8_t index, char failValue, std::string_view failure);

    WorkerPorts& ports() { return m_ports; }

private:
    StepResult trayFailure(TDTXList& unit, const TItemList& drive, std::string_view logPattern,
                           std::string_view result);

    WorkerPorts& m_ports;
};

}  // namespace lodestack::traybot
