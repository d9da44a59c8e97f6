#pragma once
// Stands in for the unit actions until their workers are wired in: no unit is
// discovered yet, so every unit command already ends at the autoloader lookup and
// this is reached only if a unit record appears without its actions.

#include <string>

#include "traybot/commands/command_texts.h"
#include "traybot/commands/dispatcher.h"

namespace lodestack::traybot {

class UnwiredUnitDispatch final : public UnitDispatch {
public:
    DispatchOutcome dispatch(CommandInfo& command) override {
        command.resultText = std::string(errors::kInvalidCommand);
        return DispatchOutcome::Refused;
    }
    void checkCompletion(CommandInfo&) override {}
    void watchCallers() override {}
};

}  // namespace lodestack::traybot
