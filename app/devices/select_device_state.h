#pragma once
// What the device selection window shows, apart from its widgets: the two lists
// with their entries (each carries its record), the two radio buttons, the button
// states, and the rules that fill and choose. The window mirrors this state.

#include <vector>

#include "app/devices/device_list.h"

namespace lodestack::corvath {

struct DeviceChoiceList {
    std::vector<DeviceRecord> entries;
    int selected = -1;
    bool enabled = false;

    DeviceRecord selectedRecord() const;
    // Removes the record's entry; false when it has none.
    bool removeEntry(const DeviceRecord& record);
};

struct RadioState {
    bool enabled = false;
    bool checked = false;
};

class SelectDeviceState {
public:
    // Takes the list's changes over: gone and relisted records leave, new ones join.
    void refresh(DeviceList& devices);

    // Selecting a radio button (by click or by the rules) and its click rule.
    void selectAutoloaderRadio();
    void selectDriveRadio();
    void selectAutoloaderEntry(int index) { m_autoloaders.selected = index; }
    void selectDriveEntry(int index) { m_drives.selected = index; }

    // The record of the selected entry of the selected radio's list, or none.
    DeviceRecord chosenDevice() const;

    void setInitialEnabled(bool enabled) { m_initialEnabled = enabled; }

    const DeviceChoiceList& autoloaders() const { return m_autoloaders; }
    const DeviceChoiceList& drives() const { return m_drives; }
    const RadioState& autoloaderRadio() const { return m_autoloaderRadio; }
    const RadioState& driveRadio() const { return m_driveRadio; }
    bool trayButtonsEnabled() const { return m_trayEnabled; }
    bool initialEnabled() const { return m_initialEnabled; }
    bool okEnabled() const { return m_okEnabled; }

private:
    void removeGoneEntries(const std::vector<DeviceRecord>& records);
    void addNewEntries(const std::vector<DeviceRecord>& records);
    void settleAutoloaderList();
    void settleDriveList();
    void settleRadios();

    DeviceChoiceList m_autoloaders;
    DeviceChoiceList m_drives;
    RadioState m_autoloaderRadio;
    RadioState m_driveRadio;
    bool m_trayEnabled = false;
    bool m_initialEnabled = false;
    bool m_okEnabled = false;
};

}  // namespace lodestack::corvath
