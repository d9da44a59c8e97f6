#pragma once
// Windows by title, and a record of what was sent, for tests without other programs.

#include <map>
#include <string>
#include <vector>

#include "traybot/ports/window_bus.h"

namespace lodestack::traybot::testing {

class FakeWindowBus final : public WindowBus {
public:
    struct Sent {
        bus::Handle handle;
        bus::Message message;
    };

    std::optional<bus::Handle> findWindow(std::string_view title) const override {
        const auto found = titles.find(std::string(title));
        if (found == titles.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    std::int64_t send(bus::Handle handle, const bus::Message& message) override {
        sent.push_back({handle, message});
        return answer;
    }

    std::map<std::string, bus::Handle> titles;
    std::vector<Sent> sent;
    std::int64_t answer = 1;
};

}  // namespace lodestack::traybot::testing
