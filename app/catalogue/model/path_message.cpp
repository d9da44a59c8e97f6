/*
 * Finds a window by title over the bus and sends it either the path as a copy-data message or a
 * restore command.
 */
#include "app/catalogue/model/path_message.h"

#include "platform/bus/bus.h"

namespace lodestack::catalogue {

bool sendPathMessage(std::string_view windowTitle, const std::string& path) {
    for (int attempt = 0; attempt < kPathMessageTries; ++attempt) {
        // The window is looked up again on each try, so a window that closed between tries ends
        // the loop with false.
        const auto window = bus::findWindow(windowTitle);
        if (!window) {
            return false;
        }
        // A zero reply counts as refused and the message is sent again.
        if (bus::send(*window, bus::copyData({path})) != 0) {
            return true;
        }
    }
    return false;
}

bool restoreWindow(std::string_view windowTitle) {
    const auto window = bus::findWindow(windowTitle);
    if (!window) {
        return false;
    }
    bus::Message restore;
    restore.kind = bus::Kind::SysCommand;
    restore.wParam = bus::kScRestore;
    // The reply is ignored: true only means the window was found.
    bus::send(*window, restore);
    return true;
}

}  // namespace lodestack::catalogue
