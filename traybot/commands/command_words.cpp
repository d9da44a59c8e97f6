/*
 * Splits command text into words: nextWord finds each word's bounds and first double quote,
 * wordText and wordValue cut its raw or unquoted text, and isDriveWord tells drive names from
 * numbered positions.
 */
#include "traybot/commands/command_words.h"

namespace lodestack::traybot {

std::optional<CommandWord> nextWord(std::string_view text, std::size_t from) {
    std::size_t i = from;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    if (i >= text.size()) {
        return std::nullopt;
    }
    CommandWord word{i, i, std::nullopt};
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // In a"b c" the space after b is kept because a quote came first and b is no quote; the
        // word ends after the closing quote.
        if (c == ' ' && (!word.firstQuote || text[i - 1] == '"')) {
            break;
        }
        if (c == '"' && !word.firstQuote) {
            word.firstQuote = i;
        }
    }
    word.end = i;
    return word;
}

std::string_view wordText(std::string_view text, const CommandWord& word) {
    return text.substr(word.begin, word.end - word.begin);
}

std::string_view wordValue(std::string_view text, const CommandWord& word) {
    const std::size_t last = word.end - 1;
    // A lone double quote has firstQuote equal to last, so it is returned whole.
    if (word.firstQuote && *word.firstQuote < last && text[last] == '"') {
        return text.substr(*word.firstQuote + 1, last - *word.firstQuote - 1);
    }
    return wordText(text, word);
}

bool isDriveWord(std::string_view word) {
    return (word.size() == 2 && word[1] == ':') || word.starts_with("/dev/") ||
           word.starts_with("sim:");
}

}  // namespace lodestack::traybot
