/*
 * validateCommand runs its checks in a fixed order: length, words, form, caller window,
 * autoloader, and for disc moves the move check. The first failure returns its answer text and
 * skips the later checks. parsed is set only when every check passes.
 */
#include "traybot/commands/command_validator.h"

#include "platform/text/text.h"
#include "traybot/commands/command_reader.h"
#include "traybot/commands/command_texts.h"
#include "traybot/commands/command_words.h"
#include "traybot/commands/disc_move_check.h"
#include "traybot/commands/fill_text.h"
#include "traybot/commands/receipt.h"
#include "traybot/reports/caller_lookup.h"

namespace lodestack::traybot {

namespace {

bool isDiscMove(Action action) {
    // TrayIn through Reject are the seven actions that move a disc between two ends.
    return action >= Action::TrayIn && action <= Action::Reject;
}

Result<void> checkAgainstUnits(CommandInfo& command, const WindowBus& windows,
                               const AutoloaderList& units) {
    if (!resolveCaller(command.callerText, windows)) {
        return makeError(fillText(errors::kNoCaller, {command.callerText}));
    }
    // A close names no autoloader, so it passes once its caller is found.
    if (command.action == Action::Close) {
        return {};
    }
    // The record now holds the unit, which keeps it alive even if discovery drops it.
    command.autoloader = units.findByRobotId(command.autoloaderText);
    if (!command.autoloader) {
        return makeError(fillText(errors::kNoAutoloader, {command.autoloaderText}));
    }
    if (isDiscMove(command.action)) {
        return checkDiscMove(command);
    }
    return {};
}

// The value of the first --caller option, the only word an over-long command is
// read for: the refusal must reach its caller.
std::string callerValueOf(std::string_view text) {
    bool callerNext = false;
    // Returns empty when there is no --caller or when it is the last word.
    for (auto word = nextWord(text, 0); word; word = nextWord(text, word->end)) {
        if (callerNext) {
            return std::string(wordValue(text, *word));
        }
        callerNext = text::equalsIgnoreCase(wordText(text, *word),
                                            kOptionNames[static_cast<std::size_t>(Option::Caller)]);
    }
    return {};
}

// Its answer could not be sent: refused with the syntax error, its echo cut to
// the length every answer fits in.
Error refuseOverLong(CommandInfo& command) {
    command.callerText = callerValueOf(command.commandText);
    // The cut comes after the caller was taken from the full text.
    command.commandText.resize(kMaxCommandText);
    return makeError(std::string(errors::kSyntax));
}

}  // namespace

Result<void> validateCommand(CommandInfo& command, const WindowBus& windows,
                             const AutoloaderList& units) {
    // Checked before any word is read, so an over-long text only has its caller looked up.
    if (command.commandText.size() > kMaxCommandText) {
        return refuseOverLong(command);
    }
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
