#include "traybot/commands/command_validator.h"

#include "traybot/commands/command_reader.h"
#include "traybot/commands/command_texts.h"
#include "traybot/commands/disc_move_check.h"
#include "traybot/commands/fill_text.h"
#include "traybot/reports/caller_lookup.h"

namespace lodestack::traybot {

namespace {

bool isDiscMove(std::uint8_t action) {
    return action >= kActionTrayin && action <= kActionReject;
}

Result<void> checkAgainstUnits(CommandInfo& command, const WindowBus& windows,
                               const AutoloaderList& units) {
    if (!resolveCaller(command.callerText, windows)) {
        return makeError(fillText(errors::kNoCaller, {command.callerText}));
    }
    if (command.action == kActionClose) {
        return {};
    }
    command.autoloader = units.findByRobotId(command.autoloaderText);
    if (!command.autoloader) {
        return makeError(fillText(errors::kNoAutoloader, {command.autoloaderText}));
    }
    if (isDiscMove(command.action)) {
        return checkDiscMove(command);
    }
    return {};
}

}  // namespace

Result<void> validateCommand(CommandInfo& command, const WindowBus& windows,
                             const AutoloaderList& units) {
    auto given = readCommandWords(command);
    if (!given) {
        return given.error();
    }
    if (auto form = checkCommandForm(command, *given); !form) {
        return form;
    }
    if (auto checked = checkAgainstUnits(command, windows, units); !checked) {
        return checked;
    }
    command.parsed = true;
    return {};
}

}  // namespace lodestack::traybot
