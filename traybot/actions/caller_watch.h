#pragma once
// Frees the units whose holder has gone: a holder that cannot be found 25 times in
// a row (about 5 seconds of command cycles) loses its unit.

#include <optional>
#include <string>
#include <string_view>

#include "platform/bus/bus.h"
#include "traybot/actions/status_store.h"
#include "traybot/units/autoloader_list.h"

namespace lodestack::traybot {

// The windows a holder text can name.
class CallerWindows {
public:
    virtual ~CallerWindows() = default;
    virtual std::optional<std::string> titleOf(bus::Handle handle) const = 0;
    virtual std::optional<bus::Handle> findWindow(std::string_view title) const = 0;
};

class SystemCallerWindows final : public CallerWindows {
public:
    std::optional<std::string> titleOf(bus::Handle handle) const override {
        return bus::windowTitle(handle);
    }
    std::optional<bus::Handle> findWindow(std::string_view title) const override {
        return bus::findWindow(title);
    }
};

// A number is the holder's window handle, gone when that window has no title; any
// other text is a window title. Endpoints have no hidden state: found is visible.
bool holderPresent(std::string_view application, const CallerWindows& windows);

void watchCallers(const AutoloaderList& units, const CallerWindows& windows, StatusStore& status);

}  // namespace lodestack::traybot
