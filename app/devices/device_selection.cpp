/*
 * Owns the device watch, the selection window and a one-shot timer. At construction it either
 * waits for traybot to come up, then starts the watch with the status folder, or, when there is no
 * traybot program, starts the watch on drives alone.
 */
#include "app/devices/device_selection.h"

#include "app/core/log/log_writer.h"
#include "platform/bus/bus.h"

namespace lodestack::corvath {

DeviceSelection::DeviceSelection(const DeviceSelectionContext& context,
                                 std::unique_ptr<drives::DriveOps> watchDrives,
                                 std::unique_ptr<drives::DriveOps> trayDrives)
    : m_statusFolder(context.dataFolder / "Report"),
      m_watchDrives(std::move(watchDrives)),
      m_trayDrives(std::move(trayDrives)),
      m_watch(std::make_unique<TDeviceThread>(*m_watchDrives)),
      m_window(new TfrmSelectDevice(m_watch->devices(), *m_trayDrives, context.launcher,
                                    context.language, context.mainWindow)) {
    m_tmrCheck.setObjectName("tmrCheck");
    m_tmrCheck.setSingleShot(true);
    m_tmrCheck.setInterval(kTraybotStartDelay);
    // The folder is looked at in every cycle: a traybot just started may not have
    // made it yet when the timer fires.
    connect(&m_tmrCheck, &QTimer::timeout, this, [this] { m_watch->start(m_statusFolder); });
    m_watch->setListsRefresh([this] {
        // The window may be gone, so it is checked before its lists are refreshed.
        if (m_window) {
            m_window->refreshLists();
        }
    });
    startTraybotOrWatch(context);
}

DeviceSelection::~DeviceSelection() {
    // The watch ends before the window is deleted, since the window was given the watch's device
    // list.
    m_watch->terminate();
    delete m_window.data();
}

void DeviceSelection::endWatch() {
    // Stopping the timer first keeps a pending timeout from starting the watch again after it
    // ends.
    m_tmrCheck.stop();
    m_watch->terminate();
}

void DeviceSelection::startTraybotOrWatch(const DeviceSelectionContext& context) {
    // Traybot is already running: wait the same delay, then watch its status folder.
    if (bus::findWindow(kTraybotTitle)) {
        m_tmrCheck.start();
        return;
    }
    std::error_code ec;
    if (std::filesystem::exists(context.programFolder / toolInfo(Tool::Traybot).fileName, ec)) {
        // A failed start is only logged; the timer still starts, so the watch reads the status
        // folder anyway.
        if (auto started = context.launcher.start(Tool::Traybot, ""); !started) {
            WriteLog("traybot cannot be started: %s", started.error().message.c_str());
        }
        m_tmrCheck.start();
        return;
    }
    m_watch->start(std::nullopt);
}

}  // namespace lodestack::corvath
