#pragma once
// TfrmSelectDevice: the operator chooses an autoloader or a plain recorder drive.
// Created once at start and shown modally by the archive and restore screens; it
// opens and closes trays and runs an autoloader's initialise sequence, whose
// traybot reports arrive on the window's own endpoint.

#include <QDialog>
#include <memory>
#include <optional>

#include "app/devices/initial_sequence.h"
#include "app/devices/select_device_state.h"
#include "platform/drives/drive_ops.h"

class QComboBox;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace lodestack::bus {
class QtEndpoint;
}

namespace lodestack::corvath {

class Language;

class TfrmSelectDevice : public QDialog {
    Q_OBJECT
public:
    TfrmSelectDevice(DeviceList& devices, drives::DriveOps& trays, ToolLauncher& launcher,
                     const Language& language, QWidget* parent = nullptr);
    ~TfrmSelectDevice() override;

    // Shows the window modally: the chosen device on OK (none when nothing was
    // chosen), nullopt on Cancel.
    std::optional<DeviceRecord> selectDevice();

    // The watch asks for this when its list changed; only a showing window refreshes.
    void refreshLists();
    bool showing() const { return m_showing; }
    // Where traybot sends the reports of the initialise sequence.
    std::optional<bus::Handle> handle() const;

    const SelectDeviceState& state() const { return m_state; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildControls();
    void loadTexts();
    void openEndpoint();
    void render();
    void operateTray(QPushButton* button, bool open);
    void startInitialise();
    void takeDevice();

    DeviceList& m_devices;
    drives::DriveOps& m_trays;
    const Language& m_language;
    SelectDeviceState m_state;
    InitialSequence m_sequence;
    std::unique_ptr<bus::QtEndpoint> m_endpoint;
    bool m_showing = false;
    DeviceRecord m_taken;

    QTabWidget* m_pages = nullptr;
    QRadioButton* m_autoloaderRadio = nullptr;
    QComboBox* m_autoloaderList = nullptr;
    QRadioButton* m_driveRadio = nullptr;
    QComboBox* m_driveList = nullptr;
    QPushButton* m_openTray = nullptr;
    QPushButton* m_closeTray = nullptr;
    QPushButton* m_initial = nullptr;
    QPushButton* m_ok = nullptr;
};

}  // namespace lodestack::corvath
