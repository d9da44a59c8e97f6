/*
 * Parses a tool's arguments against a table of OptionSpec. A word that matches an option name,
 * ignoring ASCII case, becomes a flag or, for an option that takes a value, records the following
 * word as its value; any other word is skipped. value, values and flag then look up the gathered
 * results by option name.
 */
#include "platform/text/text.h"
#include "tools/common/tool_common.h"

namespace lodestack::tools {
namespace {

const OptionSpec* findOption(std::span<const OptionSpec> options, std::string_view word) {
    // Only the word is lowercased, so a spec name must be lowercase to ever match: "--Close"
    // matches a spec "--close".
    const std::string lowered = text::toLowerAscii(word);
    for (const auto& option : options) {
        if (option.name == lowered) {
            return &option;
        }
    }
    return nullptr;
}

}  // namespace

CommandLine CommandLine::parse(int argc, const char* const* argv,
                               std::span<const OptionSpec> options) {
    return parse(std::vector<std::string>(argv, argv + argc), options);
}

// Every value is kept in order; value() answers with the first, so a repeated option
// has its value word consumed without effect, and values() serves the options whose
// every occurrence counts.
CommandLine CommandLine::parse(const std::vector<std::string>& words,
                               std::span<const OptionSpec> options) {
    CommandLine line;
    // Starts at 1 to skip the program name.
    for (std::size_t i = 1; i < words.size(); ++i) {
        const OptionSpec* option = findOption(options, words[i]);
        if (option == nullptr) {
            continue;
        }
        if (!option->takesValue) {
            line.m_flags[std::string(option->name)] = true;
        } else if (i + 1 < words.size()) {
            // The ++i makes the value word skip the option lookup: in "--caller --close",
            // "--close" becomes the value of --caller.
            line.m_values[std::string(option->name)].push_back(words[++i]);
        }
    }
    return line;
}

std::optional<std::string> CommandLine::value(std::string_view option) const {
    const auto found = m_values.find(option);
    if (found == m_values.end()) {
        return std::nullopt;
    }
    // front() has an element, as an entry is only made together with a push_back.
    return found->second.front();
}

std::vector<std::string> CommandLine::values(std::string_view option) const {
    const auto found = m_values.find(option);
    return found == m_values.end() ? std::vector<std::string>{} : found->second;
}

bool CommandLine::flag(std::string_view option) const {
    // Only options that take no value are recorded here, so a valued option never reads as a flag.
    return m_flags.contains(option);
}

}  // namespace lodestack::tools
