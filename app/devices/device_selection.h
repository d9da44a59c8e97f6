#pragma once
// The device selection as corvath's start-up creates it: the device watch, the
// selection window, and the start of traybot. When no traybot runs and the program
// folder holds one, it is started without a command (it stays as a service); the
// watch starts at tmrCheck's tick, half a second later, with traybot's status
// folder. Without traybot the watch starts at once with plain drives only.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "app/devices/device_thread.h"
#include "app/devices/select_device_form.h"

namespace lodestack::corvath {

inline constexpr const char* kTraybotTitle = "TRAYBOT:";
inline constexpr std::chrono::milliseconds kTraybotStartDelay{500};

struct DeviceSelectionContext {
    std::filesystem::path programFolder;
    std::filesystem::path dataFolder;  // holds traybot's Report folder
    const Language& language;
    ToolLauncher& launcher;
    QWidget* mainWindow = nullptr;  // the window is centred on it
};

class DeviceSelection : public QObject {
    Q_OBJECT
public:
    // Two drive backends: one for the watch's thread, one for the window's trays.
    DeviceSelection(const DeviceSelectionContext& context,
                    std::unique_ptr<drives::DriveOps> watchDrives,
                    std::unique_ptr<drives::DriveOps> trayDrives);
    ~DeviceSelection() override;

    TDeviceThread& watch() { return *m_watch; }
    TfrmSelectDevice& window() { return *m_window; }
    bool checkPending() const { return m_tmrCheck.isActive(); }

    // The main window closes: the watch ends, or never starts when it was still to.
    void endWatch();

private:
    void startTraybotOrWatch(const DeviceSelectionContext& context);

    std::filesystem::path m_statusFolder;
    std::unique_ptr<drives::DriveOps> m_watchDrives;
    std::unique_ptr<drives::DriveOps> m_trayDrives;
    std::unique_ptr<TDeviceThread> m_watch;
    // A child of the main window, which may be destroyed first and take it along.
    QPointer<TfrmSelectDevice> m_window;
    QTimer m_tmrCheck;
};

}  // namespace lodestack::corvath
