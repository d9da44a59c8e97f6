#pragma once
// The part of the message bus that commands and reports use, so that tests can
// stand in for the other programs' windows.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/bus/bus.h"

namespace lodestack::traybot {

class WindowBus {
public:
    virtual ~WindowBus() = default;
    virtual std::optional<bus::Handle> findWindow(std::string_view title) const = 0;
    // Synchronous; 0 when the receiver is gone or did not handle the message.
    virtual std::int64_t send(bus::Handle handle, const bus::Message& message) = 0;
};

class SystemWindowBus final : public WindowBus {
public:
    std::optional<bus::Handle> findWindow(std::string_view title) const override {
        return bus::findWindow(title);
    }
    std::int64_t send(bus::Handle handle, const bus::Message& message) override {
        return bus::send(handle, message);
    }
};

}  // namespace lodestack::traybot
