/*
 * Splits one command's words into positional words and option values, and checks decimal numbers
 * against a range. Every error message names the word that failed.
 */
#include "sim/simdrive/simdrive_arguments.h"

#include "platform/text/whole_number.h"

namespace lodestack::simdrive {

std::optional<std::string> Arguments::option(const std::string& name) const {
    const auto found = options.find(name);
    // Returns the value given for the option, or nullopt when the option is absent.
    return found == options.end() ? std::nullopt : std::optional(found->second);
}

Result<Arguments> parseArguments(const std::vector<std::string>& words,
                                 const std::set<std::string>& allowed) {
    Arguments arguments;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Any word not starting with "--" is positional, even after an option's value. For
        // example, "a --type 3 b" gives positional words a and b, and --type set to 3.
        if (!word.starts_with("--")) {
            arguments.positional.push_back(word);
            continue;
        }
        if (!allowed.contains(word)) {
            return makeError("unknown option " + word);
        }
        if (i + 1 >= words.size()) {
            return makeError(word + " needs a value");
        }
        // emplace keeps the first value and reports false for a repeated option.
        if (!arguments.options.emplace(word, words[i + 1]).second) {
            return makeError(word + " is given twice");
        }
        // Skips the value word this option just took.
        ++i;
    }
    return arguments;
}

Result<unsigned long long> parseNumber(const std::string& what, const std::string& text,
                                       unsigned long long min, unsigned long long max) {
    const auto value = text::parseWhole<unsigned long long>(text);
    // For example, parseNumber("disc type", "0", 1, N) fails, and its message names both bounds.
    if (!value || *value < min || *value > max) {
        return makeError(what + " \"" + text + "\" is not a number from " + std::to_string(min) +
                         " to " + std::to_string(max));
    }
    return *value;
}

}  // namespace lodestack::simdrive
