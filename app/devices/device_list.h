#pragma once
// The device list: the records the watch keeps, in the order they were found.
// Guarded, so the watch thread may look at it while the user-interface thread
// changes it.

#include <mutex>
#include <vector>

#include "app/devices/device_info.h"

namespace lodestack::corvath {

class DeviceList {
public:
    std::vector<DeviceRecord> snapshot() const;
    bool empty() const;
    void append(DeviceRecord record);
    // Drops the list's share; whoever else holds the record keeps it valid.
    void remove(const DeviceRecord& record);
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<DeviceRecord> m_records;
};

}  // namespace lodestack::corvath
