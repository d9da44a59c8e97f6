/*
 * The record's reply hooks: the robot ID, read under the lock, only once identified; log lines
 * only when writeLog is set.
 */
#include "traybot/units/autoloader.h"

namespace lodestack::traybot {

std::optional<std::string> TDTXList::identifiedRobotId() const {
    if (!identified) {
        return std::nullopt;
    }
    std::lock_guard guard(lock);
    return robotId;
}

void TDTXList::logLine(std::string_view line) {
    if (writeLog) {
        writeLog(line);
    }
}

}  // namespace lodestack::traybot
