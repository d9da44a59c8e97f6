#pragma once
// Device arrivals and removals waiting for a scan. It starts with one arrival, so
// that the first scan runs at start without any device event.

#include <deque>
#include <mutex>
#include <optional>

#include "platform/usb/usb_topology.h"

namespace lodestack::traybot {

class DeviceEventQueue {
public:
    DeviceEventQueue() : m_events{usb::DeviceEvent::Arrival} {}

    void append(usb::DeviceEvent event) {
        std::lock_guard guard(m_lock);
        m_events.push_back(event);
    }
    std::optional<usb::DeviceEvent> front() const {
        std::lock_guard guard(m_lock);
        return m_events.empty() ? std::nullopt : std::optional(m_events.front());
    }
    void removeFront() {
        std::lock_guard guard(m_lock);
        if (!m_events.empty()) {
            m_events.pop_front();
        }
    }

private:
    mutable std::mutex m_lock;
    std::deque<usb::DeviceEvent> m_events;
};

}  // namespace lodestack::traybot
