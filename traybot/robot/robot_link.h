#pragma once
// The robot controller's two pipes: one takes 8-byte command blocks, the other
// gives reply chunks of at most 64 bytes.

#include <memory>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "traybot/robot/command_block.h"

namespace lodestack::traybot {

inline constexpr std::size_t kMaxChunkSize = 64;

class RobotLink {
public:
    virtual ~RobotLink() = default;
    virtual Result<void> write(const CommandBytes& block) = 0;
    // One chunk of 1 to 64 bytes, or an empty string when nothing came within
    // 100 ms (an empty read). An error means the link itself failed.
    virtual Result<std::string> read() = 0;
};

// Addresses as the USB topology gives them: "usb:<bus>:<device address>" for a
// controller on the USB bus, otherwise the path of a simulated controller's socket.
Result<std::unique_ptr<RobotLink>> openRobotLink(std::string_view address);

}  // namespace lodestack::traybot
