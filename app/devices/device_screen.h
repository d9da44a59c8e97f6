#pragma once
// What the device watch asks of the archive and the restore screen: the device
// name the screen saved, the device label it shows, its selected device, and a
// refresh of its device display.

#include <string>

#include "app/devices/device_info.h"

namespace lodestack::corvath {

class DeviceScreen {
public:
    virtual ~DeviceScreen() = default;
    virtual std::string savedDeviceName() const = 0;
    virtual std::string deviceLabel() const = 0;
    virtual DeviceRecord selectedDevice() const = 0;
    virtual void setSelectedDevice(DeviceRecord device) = 0;
    virtual void clearSelectedDevice() = 0;
    virtual void refreshDeviceDisplay() = 0;
};

}  // namespace lodestack::corvath
