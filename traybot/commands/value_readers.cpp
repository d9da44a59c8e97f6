/*
 * Reads position words and raw robot commands into a CommandInfo and, on failure, returns an
 * answer text filled with the offending word. readPosition picks its three error texts by role
 * from kPositionTexts and saves through store, which fills one side or both.
 */
#include "traybot/commands/value_readers.h"

#include <array>
#include <optional>

#include "platform/text/text.h"
#include "platform/text/whole_number.h"
#include "traybot/commands/command_texts.h"
#include "traybot/commands/command_words.h"
#include "traybot/commands/fill_text.h"

namespace lodestack::traybot {

namespace {

struct PositionTexts {
    std::string_view syntax;
    std::string_view range;
    std::string_view notNumber;
};

constexpr std::array<PositionTexts, 3> kPositionTexts{{
    {errors::kFromSyntax, errors::kFromRange, errors::kFromNotNumber},
    {errors::kToSyntax, errors::kToRange, errors::kToNotNumber},
    {errors::kDriveSyntax, errors::kDriveRange, errors::kDriveNotNumber},
}};

Error answer(std::string_view pattern, std::string_view word) {
    return makeError(fillText(pattern, {word}));
}

// Any case is read; a word that names no place is kept and refused by the move check.
Position positionOf(std::string_view prefix) {
    // Index 0 is skipped and a match's index is cast straight to Position, so kPositionWords must
    // follow the order of Position.
    for (std::size_t i = 1; i < kPositionWords.size(); ++i) {
        if (text::equalsIgnoreCase(kPositionWords[i], prefix)) {
            return static_cast<Position>(i);
        }
    }
    return Position::Unknown;
}

void store(CommandInfo& command, PositionRole role, Position position, std::string_view word,
           std::uint8_t number) {
    // The Drive role is neither From nor To, so it fills both sides.
    if (role != PositionRole::To) {
        command.fromPos = position;
        command.fromWord = word;
        command.fromNumber = number;
    }
    if (role != PositionRole::From) {
        command.toPos = position;
        command.toWord = word;
        command.toNumber = number;
    }
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

Result<void> readPosition(CommandInfo& command, PositionRole role, std::string_view word) {
    // Rows follow the order of PositionRole: From, To, Drive.
    const PositionTexts& texts = kPositionTexts[static_cast<std::size_t>(role)];
    if (isDriveWord(word)) {
        store(command, role, Position::Drive, word, 0);
        return {};
    }
    // Two characters leave no number after the prefix; a two-character drive word such as "E:" has
    // already been taken above.
    if (word.size() < 3) {
        return answer(texts.syntax, word);
    }
    const auto number = text::parseWhole<long long>(word.substr(2));
    if (!number) {
        return answer(texts.notNumber, word);
    }
    // Example: "IN0" and "IN256" give the range text and "INx" gives the not-number text; a prefix
    // that names no place is still stored, as Unknown.
    if (*number < 1 || *number > 255) {
        return answer(texts.range, word);
    }
    const std::string_view prefix = word.substr(0, 2);
    store(command, role, positionOf(prefix), prefix, static_cast<std::uint8_t>(*number));
    return {};
}

Result<void> readRawCommand(CommandInfo& command, std::string_view word) {
    // Four characters give no digits and an argument of 0; six allow two digits.
    if (word.size() < 4 || word.size() > 6) {
        return answer(errors::kRawLength, word);
    }
    if (!text::equalsIgnoreCase(word.substr(0, 3), "AT+")) {
        return answer(errors::kRawPrefix, word.substr(0, 3));
    }
    std::uint8_t argument = 0;
    for (char digit : word.substr(4)) {
        if (!isDigit(digit)) {
            return answer(errors::kRawDigits, word);
        }
        // Each digit is taken as a hex nibble: "AT+M12" gives 1*16+2, which is 0x12, or 18.
        argument = static_cast<std::uint8_t>(argument * 16 + (digit - '0'));
    }
    command.rawCommand = {};
    command.rawCommand[2] = static_cast<std::uint8_t>(word[3]);
    command.rawCommand[3] = argument;
    return {};
}

}  // namespace lodestack::traybot
