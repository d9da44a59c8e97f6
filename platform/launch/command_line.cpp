// The Windows command-line rules, so that the tools' parameter formats work as
// they stand.
#include "platform/launch/launch.h"

namespace lodestack::launch {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Backslashes are literal unless a quote follows: then 2n give n and leave the
// quote to group, 2n+1 give n and an escaped quote.
void appendBackslashRun(std::string_view parameters, std::size_t& i, std::string& arg) {
    std::size_t count = 0;
    while (i < parameters.size() && parameters[i] == '\\') {
        ++count;
        ++i;
    }
    if (i == parameters.size() || parameters[i] != '"') {
        arg.append(count, '\\');
        return;
    }
    arg.append(count / 2, '\\');
    if (count % 2 == 1) {
        arg += '"';
        ++i;
    }
}

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view parameters) {
    std::vector<std::string> args;
    std::size_t i = 0;
    while (true) {
        while (i < parameters.size() && isBlank(parameters[i])) {
            ++i;
        }
        if (i == parameters.size()) {
            return args;
        }
        std::string arg;
        bool quoted = false;
        while (i < parameters.size() && (quoted || !isBlank(parameters[i]))) {
            if (parameters[i] == '\\') {
                appendBackslashRun(parameters, i, arg);
            } else if (parameters[i] != '"') {
                arg += parameters[i++];
            } else if (quoted && i + 1 < parameters.size() && parameters[i + 1] == '"') {
                arg += '"';  // "" inside quotes is one literal quote
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
        }
        args.push_back(std::move(arg));
    }
}

std::string quoteArgument(std::string_view argument) {
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote itself escaped.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');  // before the closing quote
    quoted += '"';
    return quoted;
}

std::string joinCommandLine(const std::vector<std::string>& args) {
    std::string line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto& arg = args[i];
        if (i > 0) {
            line += ' ';
        }
        const bool needsQuotes = arg.empty() || arg.find_first_of(" \t") != std::string::npos;
        line += needsQuotes ? quoteArgument(arg) : arg;
    }
    return line;
}

}  // namespace lodestack::launch
