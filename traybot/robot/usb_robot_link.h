#pragma once
// The link to a robot controller on the USB bus (vendor 0x1723 or 0x1717): its bulk
// OUT endpoint takes the command blocks, its bulk IN endpoint gives the reply chunks.

#include <cstdint>
#include <memory>

#include "traybot/robot/robot_link.h"

namespace lodestack::traybot {

inline constexpr std::uint16_t kRobotVendorA = 0x1723;
inline constexpr std::uint16_t kRobotVendorB = 0x1717;

constexpr bool isRobotVendor(std::uint16_t vendorId) {
    return vendorId == kRobotVendorA || vendorId == kRobotVendorB;
}

Result<std::unique_ptr<RobotLink>> openUsbRobotLink(std::uint8_t busNumber,
                                                    std::uint8_t deviceAddress);

}  // namespace lodestack::traybot
