#pragma once
// TDeviceThread, the device watch: every 500 ms a worker thread reads traybot's
// status files and the system's recorder drives; the user-interface thread takes
// each reading over, keeps the device list, binds the device names that the
// archive and restore screens saved, clears a screen's device when it goes away,
// and asks the selection window to refresh its lists. So the watch never touches
// a widget, and records are only ever changed on the user-interface thread.

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/devices/device_list.h"
#include "app/devices/device_scan.h"
#include "app/devices/device_screen.h"

namespace lodestack::corvath {

inline constexpr std::chrono::milliseconds kDeviceCycle{500};

class TDeviceThread : public QObject {
    Q_OBJECT
public:
    explicit TDeviceThread(drives::DriveOps& drives, QObject* parent = nullptr);
    ~TDeviceThread() override;

    // The archive and the restore screen, in that order.
    void attachScreen(DeviceScreen& screen);
    // Called on the user-interface thread when the window's lists need a refresh.
    void setListsRefresh(std::function<void()> refresh) { m_refreshLists = std::move(refresh); }

    // Where the cycles read traybot's status files; without a folder only plain
    // drives are offered. Set while the watch is not running.
    void setStatusFolder(std::optional<std::filesystem::path> folder);
    void start(std::optional<std::filesystem::path> statusFolder);
    // Ends the cycles, waits for the worker and frees the list; records held
    // elsewhere stay valid.
    void terminate();
    bool running() const { return m_running; }

    DeviceList& devices() { return m_devices; }

    // One whole cycle on the calling thread, without the worker.
    void runCycle();

private:
    DeviceScan scan();
    void apply(const DeviceScan& scan);
    void takeAutoloaders(const std::vector<PublishedAutoloader>& autoloaders);
    void takeWriters(const std::vector<drives::OpticalDrive>& writers);
    void reconcile(const std::set<std::string>& stillPresent);
    void bindSavedName(const DeviceRecord& record, const std::vector<DeviceRecord>& records);
    // True when the record was listed and the lists must show it gone.
    bool dropGoneDevice(const DeviceRecord& record);
    void loop();

    drives::DriveOps& m_drives;
    std::optional<std::filesystem::path> m_statusFolder;
    DeviceList m_devices;
    std::vector<DeviceScreen*> m_screens;
    std::function<void()> m_refreshLists;

    bool m_running = false;
    std::thread m_worker;
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    // A reading waits on the user-interface thread: the worker reads no further,
    // so a busy window never piles up readings.
    std::atomic<bool> m_readingPending{false};
};

}  // namespace lodestack::corvath
