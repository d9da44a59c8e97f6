/*
 * Formats a block's log name and lays the robot ID out across two data blocks.
 */
#include "traybot/robot/command_block.h"

#include <cstdio>

namespace lodestack::traybot {

std::string blockLogName(const CommandBytes& block) {
    if (block[2] == '?') {
        return "AT+?";
    }
    char text[8];
    std::snprintf(text, sizeof text, "AT+%c%02X", static_cast<char>(block[2]), block[3]);
    return text;
}

std::array<CommandBytes, 2> robotIdDataBlocks(const std::string& robotId) {
    std::array<CommandBytes, 2> blocks{};
    // Character i goes to block i / 8 at byte i % 8, so index 8 starts the second block;
    // characters past 14 are dropped and a short ID leaves zero bytes.
    for (std::size_t i = 0; i < robotId.size() && i < 14; ++i) {
        blocks[i / kCommandBlockSize][i % kCommandBlockSize] =
            static_cast<std::uint8_t>(robotId[i]);
    }
    return blocks;
}

}  // namespace lodestack::traybot
