#include "traybot/commands/receipt.h"

#include "platform/text/text.h"

namespace lodestack::traybot {

namespace {

// A quoted first word ends at the first double quote followed by a space; any other
// at the first character followed by a space.
std::size_t firstWordLength(std::string_view text) {
    const std::size_t from = text.starts_with('"') ? 1 : 0;
    for (std::size_t i = from; i + 1 < text.size(); ++i) {
        const bool endsHere = text.starts_with('"') ? text[i] == '"' : true;
        if (endsHere && text[i + 1] == ' ') {
            return i + 1;
        }
    }
    return text.size();
}

}  // namespace

std::string commandTextOf(std::string_view received, std::string_view ownFileName) {
    const std::string_view first = received.substr(0, firstWordLength(received));
    const bool programWord =
        text::equalsIgnoreCase(first, kProgramWord) ||
        (!ownFileName.empty() && first.find(ownFileName) != std::string_view::npos);
    if (!programWord) {
        return std::string(received);
    }
    std::string_view rest = received.substr(first.size());
    while (rest.starts_with(' ')) {
        rest.remove_prefix(1);
    }
    return std::string(rest);
}

}  // namespace lodestack::traybot
