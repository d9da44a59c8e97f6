/*
 * Chooses the controller link from an address string: an address without the "usb:" prefix is
 * opened as a simulated controller's socket path, and a "usb:" address is split at its first colon
 * into a bus number and a device address for the USB link.
 */
#include "traybot/robot/robot_link.h"

#include <optional>

#include "platform/text/whole_number.h"
#include "traybot/robot/sim_robot_link.h"
#include "traybot/robot/usb_robot_link.h"

namespace lodestack::traybot {

namespace {

constexpr std::string_view kUsbPrefix = "usb:";

std::optional<std::uint8_t> parseByte(std::string_view text) {
    return text::parseWhole<std::uint8_t>(text);
}

}  // namespace

Result<std::unique_ptr<RobotLink>> openRobotLink(std::string_view address) {
    if (!address.starts_with(kUsbPrefix)) {
        return openSimRobotLink(std::filesystem::path(address));
    }
    // For "usb:3:7" numbers is "3:7", giving bus 3 and device 7; "usb:3" has no colon, so device
    // stays empty and the address is refused.
    const std::string_view numbers = address.substr(kUsbPrefix.size());
    const auto colon = numbers.find(':');
    const auto bus = parseByte(numbers.substr(0, colon));
    const auto device =
        colon == std::string_view::npos ? std::nullopt : parseByte(numbers.substr(colon + 1));
    if (!bus || !device) {
        return makeError("robot link address " + std::string(address) +
                         " is not usb:<bus>:<device address>");
    }
    return openUsbRobotLink(*bus, *device);
}

}  // namespace lodestack::traybot
