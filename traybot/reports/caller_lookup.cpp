/*
 * A text that parses as a handle is never looked up as a title, and one that parses as 0 gives no
 * caller at all.
 */
#include "traybot/reports/caller_lookup.h"

namespace lodestack::traybot {

std::optional<bus::Handle> resolveCaller(std::string_view callerText, const WindowBus& windows) {
    if (const auto number = bus::parseHandle(callerText)) {
        if (*number == 0) {
            return std::nullopt;
        }
        return number;
    }
    return windows.findWindow(callerText);
}

}  // namespace lodestack::traybot
