/*
 * Keeps the selection window's lists and buttons in step with the device list: refresh removes
 * entries of vanished or relisted records, appends newly seen ones, then settles each list and the
 * radios. The listed and relist flags of records are written here, which is how the watch learns
 * which records the window still shows.
 */
#include "app/devices/select_device_state.h"

#include <algorithm>

namespace lodestack::corvath {

DeviceRecord DeviceChoiceList::selectedRecord() const {
    // Null for -1 or any index past the end.
    return selected >= 0 && selected < static_cast<int>(entries.size()) ? entries[selected]
                                                                        : nullptr;
}

bool DeviceChoiceList::removeEntry(const DeviceRecord& record) {
    const auto found = std::find(entries.begin(), entries.end(), record);
    if (found == entries.end()) {
        return false;
    }
    const int index = static_cast<int>(found - entries.begin());
    entries.erase(found);
    // Example: entries A, B, C with C selected (2); removing A shifts the selection to 1, still C;
    // removing C itself leaves nothing selected.
    if (selected == index) {
        selected = -1;
    } else if (selected > index) {
        --selected;
    }
    return true;
}

void SelectDeviceState::refresh(DeviceList& devices) {
    const auto records = devices.snapshot();
    // Removal runs before adding, so a record relisted as an autoloader leaves the drive list and
    // joins the autoloader list in the same refresh.
    removeGoneEntries(records);
    addNewEntries(records);
    // OK is enabled whenever the list holds any record, seen or not.
    m_okEnabled = !records.empty();
    settleAutoloaderList();
    settleDriveList();
    settleRadios();
}

void SelectDeviceState::removeGoneEntries(const std::vector<DeviceRecord>& records) {
    for (const auto& record : records) {
        if (record->listed && (!record->seen || record->relist) &&
            (m_autoloaders.removeEntry(record) || m_drives.removeEntry(record))) {
            record->listed = false;
            record->relist = false;
        }
    }
}

void SelectDeviceState::addNewEntries(const std::vector<DeviceRecord>& records) {
    for (const auto& record : records) {
        if (!record->seen || record->listed) {
            continue;
        }
        auto& radio = record->isAutoloader ? m_autoloaderRadio : m_driveRadio;
        auto& list = record->isAutoloader ? m_autoloaders : m_drives;
        radio.enabled = list.enabled = true;
        list.entries.push_back(record);
        record->listed = true;
    }
}

void SelectDeviceState::settleAutoloaderList() {
    if (!m_autoloaders.enabled) {
        return;
    }
    if (!m_autoloaders.entries.empty()) {
        if (m_autoloaders.selected < 0) {
            m_autoloaders.selected = 0;
        }
        // Selecting again recomputes the tray and Initial flags for the now selected entry.
        if (m_autoloaderRadio.checked) {
            selectAutoloaderRadio();
        }
        return;
    }
    if (m_autoloaderRadio.checked) {
        m_autoloaderRadio.checked = false;
        m_trayEnabled = false;
        m_initialEnabled = false;
    }
    m_autoloaderRadio.enabled = false;
    m_autoloaders.enabled = false;
}

void SelectDeviceState::settleDriveList() {
    if (!m_drives.enabled) {
        return;
    }
    if (!m_drives.entries.empty()) {
        if (m_drives.selected < 0) {
            m_drives.selected = 0;
        }
        if (m_driveRadio.checked) {
            selectDriveRadio();
        }
        return;
    }
    if (m_driveRadio.checked) {
        m_driveRadio.checked = false;
        m_trayEnabled = false;
    }
    m_driveRadio.enabled = false;
    m_drives.enabled = false;
}

// With nothing chosen yet an autoloader is preferred to a plain drive.
void SelectDeviceState::settleRadios() {
    // Example: drive radio checked when an autoloader appears, and the drive stays chosen; nothing
    // checked with both lists enabled, and the autoloader radio is checked.
    if (m_autoloaderRadio.enabled && !m_autoloaderRadio.checked &&
        (!m_driveRadio.enabled || !m_driveRadio.checked)) {
        selectAutoloaderRadio();
    } else if (m_driveRadio.enabled && !m_driveRadio.checked && !m_autoloaderRadio.enabled) {
        selectDriveRadio();
    }
}

void SelectDeviceState::selectAutoloaderRadio() {
    m_autoloaderRadio.checked = true;
    m_driveRadio.checked = false;
    // Without a selected entry the button flags keep their previous values.
    if (m_autoloaders.selectedRecord()) {
        m_trayEnabled = true;
        m_initialEnabled = true;
    }
}

void SelectDeviceState::selectDriveRadio() {
    m_driveRadio.checked = true;
    m_autoloaderRadio.checked = false;
    if (m_drives.selectedRecord()) {
        m_trayEnabled = true;
        m_initialEnabled = false;
    }
}

DeviceRecord SelectDeviceState::chosenDevice() const {
    // With the autoloader radio checked but no entry selected, the drive branch fails too, so the
    // result is null.
    if (m_autoloaderRadio.checked && m_autoloaders.selectedRecord()) {
        return m_autoloaders.selectedRecord();
    }
    if (m_driveRadio.checked) {
        return m_drives.selectedRecord();
    }
    return nullptr;
}

}  // namespace lodestack::corvath
