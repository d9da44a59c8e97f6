/*
 * Each member holds the mutex for its whole body; snapshot returns a copy of the vector whose
 * records stay shared with the list.
 */
#include "app/devices/device_list.h"

#include <algorithm>

namespace lodestack::corvath {

std::vector<DeviceRecord> DeviceList::snapshot() const {
    const std::lock_guard lock(m_mutex);
    return m_records;
}

bool DeviceList::empty() const {
    const std::lock_guard lock(m_mutex);
    return m_records.empty();
}

void DeviceList::append(DeviceRecord record) {
    const std::lock_guard lock(m_mutex);
    m_records.push_back(std::move(record));
}

void DeviceList::remove(const DeviceRecord& record) {
    const std::lock_guard lock(m_mutex);
    // Removes every entry equal to this pointer, so a record appended twice goes entirely.
    std::erase(m_records, record);
}

void DeviceList::clear() {
    const std::lock_guard lock(m_mutex);
    m_records.clear();
}

}  // namespace lodestack::corvath
