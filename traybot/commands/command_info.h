#pragma once
// One received command, from its arrival to its final report.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "traybot/commands/command_texts.h"
#include "traybot/units/autoloader.h"

namespace lodestack::traybot {

struct CommandInfo {
    explicit CommandInfo(std::string text, std::uint64_t tag = 0)
        : copyDataTag(tag), commandText(std::move(text)) {}

    // Units stay alive while the command holds them, even when discovery drops them.
    std::shared_ptr<TDTXList> autoloader;
    std::shared_ptr<TDTXList> fromUnit;
    std::shared_ptr<TDTXList> toUnit;
    Action action = Action::None;
    std::uint8_t fromNumber = 0;
    std::uint8_t toNumber = 0;
    std::uint8_t unitOffset = 0;
    bool parsed = false;
    bool dispatched = false;
    // Set last by the worker that fills resultText, so the command thread sees the text.
    std::atomic<bool> done = false;
    std::array<std::uint8_t, 8> rawCommand{};
    Position fromPos = Position::None;
    Position toPos = Position::None;
    std::string fromWord;  // as typed: the position's word or the drive; for answers
    std::string toWord;
    std::uint64_t copyDataTag = 0;
    std::string commandText;
    std::string callerText;
    std::string autoloaderText;
    std::string resultText;
};

}  // namespace lodestack::traybot
