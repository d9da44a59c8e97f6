#pragma once
// The word rules of a command text: words are separated by spaces only; a word that
// meets a double quote runs on to a space that directly follows a double quote, so
// a quoted value may hold spaces.

#include <cstddef>
#include <optional>
#include <string_view>

namespace lodestack::traybot {

struct CommandWord {
    std::size_t begin = 0;
    std::size_t end = 0;  // one past the last character
    std::optional<std::size_t> firstQuote;
};

// The first word at or after `from`; none when only spaces remain.
std::optional<CommandWord> nextWord(std::string_view text, std::size_t from);

std::string_view wordText(std::string_view text, const CommandWord& word);

// A quoted word that ends with a double quote gives the text between its first
// double quote and its last character; any other word gives itself.
std::string_view wordValue(std::string_view text, const CommandWord& word);

// Where a drive is named instead of a numbered position: a drive letter with its
// colon ("E:") or a device id ("/dev/sr0", "sim:dvd1").
bool isDriveWord(std::string_view word);

}  // namespace lodestack::traybot
