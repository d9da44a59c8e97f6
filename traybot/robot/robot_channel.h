#pragma once
// One unit's conversation with its robot controller. Exchanges on one channel are
// serialised: checks, pairings and workers share the unit's pipes, and two
// exchanges must never interleave.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "traybot/robot/command_block.h"
#include "traybot/robot/robot_link.h"

namespace lodestack::traybot {

// Buffer capacities the callers use, terminator included.
inline constexpr std::size_t kReplyCapacitySmall = 64;
inline constexpr std::size_t kReplyCapacityMedium = 128;
inline constexpr std::size_t kReplyCapacityRaw = 256;

// What a reply does to the unit it came from.
class ReplyEffects {
public:
    virtual ~ReplyEffects() = default;
    // The robot ID once the unit is identified; exchanges are logged only then.
    virtual std::optional<std::string> identifiedRobotId() const = 0;
    virtual void logLine(std::string_view line) = 0;
    virtual void setFull() = 0;
    // Also clears the unit's ready flag.
    virtual void setMotorError() = 0;
};

struct ExchangeReply {
    bool complete = false;
    std::string text;  // as far as it was read
};

class RobotChannel {
public:
    RobotChannel(std::unique_ptr<RobotLink> link, ReplyEffects& effects);

    ExchangeReply exchange(const CommandBytes& block, std::size_t capacity);
    ExchangeReply exchange(const CommandBlock& block, std::size_t capacity) {
        return exchange(block.bytes(), capacity);
    }

    // Closes the link once the running exchange is over; later exchanges fail. The
    // channel itself stays valid for whoever still holds the unit.
    void close();

private:
    bool drain();
    ExchangeReply readReply(const CommandBytes& block, std::size_t capacity);
    void applyFinalChunk(const CommandBytes& block, const std::string& reply,
                         std::string_view finalChunk);

    std::mutex m_lock;
    std::unique_ptr<RobotLink> m_link;
    ReplyEffects& m_effects;
};

}  // namespace lodestack::traybot
