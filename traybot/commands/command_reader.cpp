/*
 * WordWalk takes the words of commandText in turn. Each word must name an option, and every option
 * except --close and --status takes the next word as its value, which is written into the record;
 * trayin and trayout take one more word as the drive. checkCommandForm then compares the set of
 * options given, and the action read, with five forms and keeps the first that fits. A failing
 * word stops the walk at once, so later words are never read.
 */
#include "traybot/commands/command_reader.h"

#include <optional>

#include "platform/text/text.h"
#include "traybot/commands/command_words.h"
#include "traybot/commands/fill_text.h"
#include "traybot/commands/value_readers.h"

namespace lodestack::traybot {

namespace {

// A case-insensitive linear search. The index returned is the enum value, since both name tables
// follow their enum's order.
template <std::size_t N>
std::optional<std::size_t> lookUp(const std::array<std::string_view, N>& table,
                                  std::string_view word) {
    for (std::size_t i = 0; i < N; ++i) {
        if (text::equalsIgnoreCase(table[i], word)) {
            return i;
        }
    }
    return std::nullopt;
}

// Bit i stands for the Option whose value is i.
OptionSet optionsOf(std::initializer_list<Option> options) {
    OptionSet set;
    for (Option option : options) {
        set.set(static_cast<std::size_t>(option));
    }
    return set;
}

// Walks the words of one command text, remembering where a failing word ends.
class WordWalk {
public:
    explicit WordWalk(CommandInfo& command) : m_command(command), m_text(command.commandText) {}

    Result<OptionSet> run() {
        while (auto word = take()) {
            auto read = readOption(*word);
            if (!read) {
                // For example, in "--caller app --actoin use" the walk fails at "--actoin", and
                // the record keeps the text only up to the end of that word.
                m_command.commandText.resize(word->end);
                return read.error();
            }
        }
        return m_given;
    }

private:
    std::optional<CommandWord> take() {
        auto word = nextWord(m_text, m_position);
        if (word) {
            m_position = word->end;
        }
        return word;
    }

    // Reads an option name and its value; `word` is left at the failing word.
    Result<void> readOption(CommandWord& word) {
        const std::string_view name = wordText(m_text, word);
        const auto index = lookUp(kOptionNames, name);
        if (!index) {
            return makeError(fillText(errors::kUnknownCommand, {name}));
        }
        // Only options that took a value are marked, so an empty --caller may be followed by
        // another.
        if (m_given.test(*index)) {
            return makeError(fillText(errors::kCommandRepeated, {kOptionNames[*index]}));
        }
        const auto option = static_cast<Option>(*index);
        if (option == Option::Close || option == Option::Status) {
            m_given.set(*index);
            return {};
        }
        auto value = take();
        // For example, with a text ending in "--to", nothing is marked, and the fifth form then
        // fails for want of To.
        if (!value) {
            return {};  // no value: the field stays empty and the form check judges
        }
        // From here on, a failing value cuts the text after the value, not after the option name.
        word = *value;
        auto read = readValue(option, word);
        if (read && hasValue(option)) {
            m_given.set(*index);
        }
        return read;
    }

    Result<void> readValue(Option option, CommandWord& word) {
        const std::string_view value = wordValue(m_text, word);
        switch (option) {
            case Option::Caller:
                m_command.callerText = value;
                return {};
            case Option::Autoloader:
                m_command.autoloaderText = value;
                return {};
            case Option::Action:
                return readAction(word);
            case Option::From:
                return readPosition(m_command, PositionRole::From, value);
            case Option::To:
                return readPosition(m_command, PositionRole::To, value);
            case Option::Command:
                return readRawCommand(m_command, value);
            // Close and Status return before a value is read.
            default:
                return {};
        }
    }

    Result<void> readAction(CommandWord& word) {
        const auto action = lookUp(kActionNames, wordValue(m_text, word));
        if (!action) {
            return makeError(fillText(errors::kUnknownAction, {wordText(m_text, word)}));
        }
        m_command.action = static_cast<Action>(*action);
        if (m_command.action != Action::TrayIn && m_command.action != Action::TrayOut) {
            return {};
        }
        auto drive = take();
        if (!drive) {
            return {};
        }
        word = *drive;
        // A valid drive stands for both ends, so the fifth form fits without --from or --to, and a
        // later --from is refused as repeated.
        auto read = readPosition(m_command, PositionRole::Drive, wordValue(m_text, word));
        if (read) {
            m_given.set(static_cast<std::size_t>(Option::From));
            m_given.set(static_cast<std::size_t>(Option::To));
        }
        return read;
    }

    // An option counts as given once it holds something (an empty caller does not).
    bool hasValue(Option option) const {
        switch (option) {
            case Option::Caller:
                return !m_command.callerText.empty();
            case Option::Autoloader:
                return !m_command.autoloaderText.empty();
            default:
                return true;
        }
    }

    CommandInfo& m_command;
    const std::string m_text;  // the whole text; the record's copy may be cut
    std::size_t m_position = 0;
    OptionSet m_given;
};

struct CommandForm {
    OptionSet required;
    OptionSet forbidden;
    Action firstAction;  // the range the read action must lie in
    Action lastAction;
    Action formAction;  // None keeps the action read
};

const std::array<CommandForm, 5>& commandForms() {
    using enum Option;
    // Tried in order. The first three require no action (the range is None to None and --action is
    // forbidden) and set their own. The fourth takes use through putdownb, and the fifth takes
    // trayin through reject and needs both ends.
    static const std::array<CommandForm, 5> forms{{
        {optionsOf({Caller, Close}), optionsOf({Autoloader, Action, From, To, Command, Status}),
         Action::None, Action::None, Action::Close},
        {optionsOf({Caller, Autoloader, Command}), optionsOf({Action, From, To, Status, Close}),
         Action::None, Action::None, Action::RawCommand},
        {optionsOf({Caller, Autoloader, Status}), optionsOf({Action, From, To, Command, Close}),
         Action::None, Action::None, Action::Status},
        {optionsOf({Caller, Autoloader, Action}), optionsOf({From, To, Command, Status, Close}),
         Action::Use, Action::PutdownB, Action::None},
        {optionsOf({Caller, Autoloader, Action, From, To}), optionsOf({Command, Status, Close}),
         Action::TrayIn, Action::Reject, Action::None},
    }};
    return forms;
}

}  // namespace

Result<OptionSet> readCommandWords(CommandInfo& command) {
    return WordWalk(command).run();
}

Result<void> checkCommandForm(CommandInfo& command, OptionSet given) {
    for (const CommandForm& form : commandForms()) {
        // For example, given caller, autoloader and status, the first two forms lack close and
        // command; the third fits and sets the action to Status.
        const bool fits = (given & form.required) == form.required &&
                          (given & form.forbidden).none() && command.action >= form.firstAction &&
                          command.action <= form.lastAction;
        if (fits) {
            if (form.formAction != Action::None) {
                command.action = form.formAction;
            }
            return {};
        }
    }
    // Also reached when the action lies outside every fitting form's range, such as trayin with no
    // drive and no --from or --to.
    return makeError(std::string(errors::kSyntax));
}

}  // namespace lodestack::traybot
