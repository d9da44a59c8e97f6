#pragma once
// Owning handles of libudev objects, and a device's properties as a lookup.

#include <libudev.h>

#include <memory>

#include "platform/drives/property_lookup.h"

namespace lodestack::drives {

template <class T, T* (*Unref)(T*)>
struct UdevUnref {
    void operator()(T* object) const { Unref(object); }
};

using UdevHandle = std::unique_ptr<udev, UdevUnref<udev, udev_unref>>;
using UdevEnumerateHandle =
    std::unique_ptr<udev_enumerate, UdevUnref<udev_enumerate, udev_enumerate_unref>>;
using UdevDeviceHandle = std::unique_ptr<udev_device, UdevUnref<udev_device, udev_device_unref>>;
using UdevMonitorHandle =
    std::unique_ptr<udev_monitor, UdevUnref<udev_monitor, udev_monitor_unref>>;

// The lookup must not outlive the device.
inline PropertyLookup propertiesOf(udev_device* device) {
    return [device](const char* name) {
        const char* value = udev_device_get_property_value(device, name);
        return std::string(value ? value : "");
    };
}

}  // namespace lodestack::drives
