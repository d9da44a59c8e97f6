#pragma once
// TDeviceInfo: one device the watch has found, an autoloader (through traybot) or
// a plain recorder drive fed by hand. Records are shared: a screen or a job driver
// that holds one keeps it valid after the watch has dropped the device.
//
// Only the user-interface thread changes a record (the watch applies its scans
// there), so the screens and the job drivers read records without a lock; `drive`
// never changes once the record exists.

#include <memory>
#include <string>

namespace lodestack::corvath {

struct TDeviceInfo {
    bool isAutoloader = false;
    bool seen = false;    // found during the current scan
    bool listed = false;  // shown in one of the selection window's lists
    bool relist = false;  // listed as a drive but has become an autoloader
    std::string robotId;  // empty for a plain drive
    std::string name;     // an autoloader's model; a drive's caption
    std::string drive;    // device id: /dev/sr0, sim:dvd1
};

using DeviceRecord = std::shared_ptr<TDeviceInfo>;

// The name for an autoloader; "<device id> <name>" for a plain drive.
inline std::string displayText(const TDeviceInfo& device) {
    return device.isAutoloader ? device.name : device.drive + " " + device.name;
}

}  // namespace lodestack::corvath
