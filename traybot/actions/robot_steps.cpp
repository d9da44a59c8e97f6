/*
 * Builds the robot steps that passes and the initial sequence share on top of the worker ports.
 * `send` turns an exchange into a reply or a failure, and the sensor helpers turn readings into
 * yes, no or unreadable. The tray steps move a tray, then confirm it by sensor when the unit has a
 * sensor row. Their results are ok, a failure with a text, or broken when a sensor could not be
 * read.
 */
#include "traybot/actions/robot_steps.h"

#include "traybot/actions/action_texts.h"
#include "traybot/actions/unit_facts.h"
#include "traybot/commands/fill_text.h"

namespace lodestack::traybot {

std::optional<std::string> RobotSteps::send(TDTXList& unit, const CommandBlock& block) {
    ExchangeReply reply = m_ports.robot.exchange(unit, block);
    // A motor error flagged on the unit makes even a complete reply count as failed.
    if (!reply.complete || unit.motorError) {
        return std::nullopt;
    }
    return std::move(reply.text);
}

std::optional<char> RobotSteps::sensor(TDTXList& unit, std::uint8_t index) {
    return m_ports.robot.querySensor(unit, index);
}

std::optional<bool> RobotSteps::sensorReads(TDTXList& unit, std::uint8_t index, char value) {
    const auto reading = sensor(unit, index);
    if (!reading) {
        return std::nullopt;
    }
    // A reading compares as one character against the expected value.
    return *reading == value;
}

StepResult RobotSteps::checkSensor(TDTXList& unit,
                                   const std::optional<autoloader::TraySensorRow>& row,
                                   std::uint8_t index, char failValue, std::string_view failure) {
    // Without a sensor row, there is nothing to check and the step passes.
    if (!row) {
        return StepResult::ok();
    }
    const auto fails = sensorReads(unit, index, failValue);
    if (!fails) {
        return StepResult::broken();
    }
    return *fails ? StepResult::failure(failure) : StepResult::ok();
}

StepResult RobotSteps::openTray(TDTXList& unit, const TItemList& drive,
                                const std::optional<autoloader::TraySensorRow>& row) {
    // The tray is moved before any check; without a sensor row the move is taken as done.
    m_ports.trays.openTray(drive.driveLetter);
    if (!row) {
        return StepResult::ok();
    }
    const auto stillIn = sensorReads(unit, row->traySensor, row->trayIn);
    if (!stillIn) {
        return StepResult::broken();
    }
    // A tray that still reads as in after opening fails with `kTrayOpenFailed` and marks the unit
    // not ready.
    if (*stillIn) {
        return trayFailure(unit, drive, kTrayOutErrorLog, results::kTrayOpenFailed);
    }
    return StepResult::ok();
}

StepResult RobotSteps::closeTray(TDTXList& unit, const TItemList& drive,
                                 const std::optional<autoloader::TraySensorRow>& row) {
    m_ports.trays.closeTray(drive.driveLetter);
    if (!row) {
        return StepResult::ok();
    }
    const auto stillOut = sensorReads(unit, row->traySensor, row->trayOut);
    if (!stillOut) {
        return StepResult::broken();
    }
    // A tray that still reads as out after closing fails the same way with `kTrayCloseFailed`.
    if (*stillOut) {
        return trayFailure(unit, drive, kTrayInErrorLog, results::kTrayCloseFailed);
    }
    return StepResult::ok();
}

StepResult RobotSteps::trayFailure(TDTXList& unit, const TItemList& drive,
                                   std::string_view logPattern, std::string_view result) {
    // A tray failure always clears `ready`, so a later `publishFailure` also sets the unit's
    // status text.
    unit.ready = false;
    // The log line is filled with the robot's id and the drive letter.
    m_ports.log(fillText(logPattern, {robotIdOf(unit), drive.driveLetter}));
    return StepResult::failure(result);
}

}  // namespace lodestack::traybot
