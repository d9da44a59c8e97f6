#pragma once
// Turns two views of the device set (name -> what it looked like) into device
// events: a new or changed entry is an arrival, a missing one a removal.

#include <map>
#include <string>
#include <vector>

#include "platform/usb/usb_topology.h"

namespace lodestack::usb {

class EventTracker {
public:
    // The first view sets the baseline and gives no events.
    std::vector<DeviceEvent> update(std::map<std::string, std::string> view);

private:
    bool m_started = false;
    std::map<std::string, std::string> m_view;
};

}  // namespace lodestack::usb
