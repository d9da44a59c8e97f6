#pragma once
// Reading a command text into its record: the option words, their values, and the
// check that the options given form one of the command forms.

#include <bitset>

#include "platform/result.h"
#include "traybot/commands/command_info.h"
#include "traybot/commands/command_texts.h"

namespace lodestack::traybot {

using OptionSet = std::bitset<kOptionNames.size()>;

// Fills the record from commandText and returns the options given. On failure the
// error is the answer text, and a failure in a word leaves commandText cut after
// that word, so the answer echoes the command only up to it.
Result<OptionSet> readCommandWords(CommandInfo& command);

// Sets `action` for the forms that imply it; "ERROR 030: syntax" when the options
// form none of the command forms.
Result<void> checkCommandForm(CommandInfo& command, OptionSet given);

}  // namespace lodestack::traybot
