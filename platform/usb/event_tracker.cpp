/*
 * Compares each new name-to-look view with the stored one. It reports an Arrival for every new or
 * changed name first, then a Removal for every vanished name, and keeps the new view as the next
 * baseline.
 */
#include "platform/usb/event_tracker.h"

namespace lodestack::usb {

std::vector<DeviceEvent> EventTracker::update(std::map<std::string, std::string> view) {
    std::vector<DeviceEvent> events;
    if (m_started) {
        for (const auto& [name, look] : view) {
            const auto before = m_view.find(name);
            if (before == m_view.end() || before->second != look) {
                events.push_back(DeviceEvent::Arrival);
            }
        }
        for (const auto& [name, look] : m_view) {
            if (!view.contains(name)) {
                events.push_back(DeviceEvent::Removal);
            }
        }
    }
    m_started = true;
    m_view = std::move(view);
    return events;
}

}  // namespace lodestack::usb
