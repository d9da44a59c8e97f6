#pragma once
// One received command, from its arrival to its final report.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "traybot/units/autoloader.h"

namespace lodestack::traybot {

// Action codes: 0 to 13 index the action table; the rest mark the other forms.
inline constexpr std::uint8_t kActionRawCommand = 14;
inline constexpr std::uint8_t kActionStatus = 15;
inline constexpr std::uint8_t kActionClose = 16;
inline constexpr std::uint8_t kActionNone = 255;

struct CommandInfo {
    explicit CommandInfo(std::string text, std::uint64_t tag = 0)
        : copyDataTag(tag), commandText(std::move(text)) {}

    // Units stay alive while the command holds them, even when discovery drops them.
    std::shared_ptr<TDTXList> autoloader;
    std::shared_ptr<TDTXList> fromUnit;
    std::shared_ptr<TDTXList> toUnit;
    std::uint8_t action = kActionNone;
    std::uint8_t fromNumber = 0;
    std::uint8_t toNumber = 0;
    std::uint8_t unitOffset = 0;
    bool parsed = false;
    bool dispatched = false;
    // Set last by the worker that fills resultText, so the command thread sees the text.
    std::atomic<bool> done = false;
    std::array<std::uint8_t, 8> rawCommand{};
    std::string fromPos;  // "IN", "CD", ... or a drive; empty when not given
    std::string toPos;
    std::uint64_t copyDataTag = 0;
    std::string commandText;
    std::string callerText;
    std::string autoloaderText;
    std::string resultText;
};

}  // namespace lodestack::traybot
