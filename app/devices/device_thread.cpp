/*
 * Runs the device watch: start spawns a worker that scans at most once per kDeviceCycle and posts
 * each reading to this object's own thread, where apply merges it into m_devices. apply clears
 * every record's seen flag, lets published autoloaders claim or add records, lets enumerated
 * writers mark or add plain records, and reconcile then binds saved names, drops vanished devices
 * and requests a list refresh. Records are shared, so a screen keeps its record after the list
 * forgets it; the destructor calls terminate so the worker is joined before the members it reads
 * go.
 */
#include "app/devices/device_thread.h"

#include <algorithm>
#include <memory>

#include "app/core/log/log_writer.h"

namespace lodestack::corvath {

namespace {

DeviceRecord foundDevice(bool autoloader, std::string robotId, std::string name,
                         std::string drive) {
    auto record = std::make_shared<TDeviceInfo>();
    record->isAutoloader = autoloader;
    record->seen = true;
    record->robotId = std::move(robotId);
    record->name = std::move(name);
    record->drive = std::move(drive);
    return record;
}

}  // namespace

TDeviceThread::TDeviceThread(drives::DriveOps& drives, QObject* parent)
    : QObject(parent), m_drives(drives) {}

TDeviceThread::~TDeviceThread() {
    terminate();
}

void TDeviceThread::attachScreen(DeviceScreen& screen) {
    m_screens.push_back(&screen);
}

// The worker reads m_statusFolder without a lock, so a change is taken only while no worker runs;
// while running the call is silently ignored.
void TDeviceThread::setStatusFolder(std::optional<std::filesystem::path> folder) {
    if (!m_running) {
        m_statusFolder = std::move(folder);
    }
}

void TDeviceThread::start(std::optional<std::filesystem::path> statusFolder) {
    if (m_running) {
        return;
    }
    setStatusFolder(std::move(statusFolder));
    m_stop = false;
    m_running = true;
    m_worker = std::thread([this] { loop(); });
}

void TDeviceThread::terminate() {
    if (!m_running) {
        return;
    }
    {
        // m_stop is written under the mutex so the wait predicate in loop cannot miss it between
        // its check and its sleep.
        const std::lock_guard lock(m_wakeMutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_worker.join();
    // Cleared after the join, so a reading still queued for this thread finds m_running false and
    // is discarded unapplied; the pending flag is reset for the next start.
    m_running = false;
    m_readingPending = false;
    m_devices.clear();
}

void TDeviceThread::runCycle() {
    apply(scan());
}

DeviceScan TDeviceThread::scan() {
    std::vector<std::string> knownDrives;
    for (const auto& record : m_devices.snapshot()) {
        knownDrives.push_back(record->drive);  // the one field that never changes
    }
    return scanDevices(m_statusFolder, m_drives, knownDrives);
}

// The scan and the post run unlocked. A new scan starts only after the previous reading was
// applied: with a window busy for 1.2 s the worker wakes at 0.5 and 1.0 s, finds the flag set, and
// scans again on the first wake after it clears.
void TDeviceThread::loop() {
    std::unique_lock lock(m_wakeMutex);
    while (!m_stop) {
        if (!m_readingPending) {
            lock.unlock();
            auto reading = std::make_shared<DeviceScan>(scan());
            m_readingPending = true;
            QMetaObject::invokeMethod(
                this,
                [this, reading] {
                    if (m_running) {
                        apply(*reading);
                    }
                    m_readingPending = false;
                },
                Qt::QueuedConnection);
            lock.lock();
        }
        m_wake.wait_for(lock, kDeviceCycle, [this] { return m_stop; });
    }
}

void TDeviceThread::apply(const DeviceScan& scan) {
    for (const auto& record : m_devices.snapshot()) {
        record->seen = false;
    }
    takeAutoloaders(scan.autoloaders);
    takeWriters(scan.writers);
    reconcile(scan.stillPresent);
}

// An autoloader is taken up only once the drive scan has found something, so it
// shows in the cycle after its drive: the drive's record becomes the autoloader.
void TDeviceThread::takeAutoloaders(const std::vector<PublishedAutoloader>& autoloaders) {
    for (const auto& autoloader : autoloaders) {
        if (m_devices.empty()) {
            continue;
        }
        bool matched = false;
        for (const auto& record : m_devices.snapshot()) {
            if (record->drive == autoloader.drive) {
                // A record first found as a plain drive turns into the autoloader in place; relist
                // is set only when the window already lists it, so the window's state moves its
                // entry from the drive list to the autoloader list.
                matched = record->seen = true;
                if (!record->isAutoloader) {
                    record->isAutoloader = true;
                    record->robotId = autoloader.robotId;
                    record->name = autoloader.model;
                    record->relist = record->listed;
                }
            } else if (record->name == autoloader.model) {
                matched = record->seen = true;
            }
        }
        if (!matched) {
            m_devices.append(
                foundDevice(true, autoloader.robotId, autoloader.model, autoloader.drive));
        }
    }
}

// A drive that belongs to an autoloader is left to the status files.
void TDeviceThread::takeWriters(const std::vector<drives::OpticalDrive>& writers) {
    for (const auto& writer : writers) {
        const auto records = m_devices.snapshot();
        const auto found = std::find_if(records.begin(), records.end(), [&](const auto& record) {
            return record->drive == writer.deviceId;
        });
        if (found == records.end()) {
            m_devices.append(foundDevice(false, "", writer.caption, writer.deviceId));
        } else if (!(*found)->isAutoloader) {
            (*found)->seen = true;
        }
    }
}

void TDeviceThread::reconcile(const std::set<std::string>& stillPresent) {
    const auto records = m_devices.snapshot();
    bool refreshLists = false;
    for (const auto& record : records) {
        // A plain drive missed by the writer enumeration but reported in stillPresent stays seen
        // for this cycle; autoloaders get no such grace.
        if (!record->isAutoloader && !record->seen && stillPresent.contains(record->drive)) {
            record->seen = true;
        }
    }
    for (const auto& record : records) {
        if (record->seen) {
            bindSavedName(record, records);
            refreshLists = refreshLists || !record->listed || record->relist;
        } else {
            // dropGoneDevice is called first so the short-circuit never skips it once a refresh is
            // already due.
            refreshLists = dropGoneDevice(record) || refreshLists;
        }
    }
    if (refreshLists && m_refreshLists) {
        m_refreshLists();
    }
}

// A screen already showing a present device of its saved name keeps it, so of two
// drives with the same caption the first one found stays bound.
void TDeviceThread::bindSavedName(const DeviceRecord& record,
                                  const std::vector<DeviceRecord>& records) {
    for (DeviceScreen* screen : m_screens) {
        const std::string saved = screen->savedDeviceName();
        if (saved != record->name) {
            continue;
        }
        const std::string label = screen->deviceLabel();
        const bool showsPresentDevice =
            std::any_of(records.begin(), records.end(), [&](const DeviceRecord& other) {
                return other->seen && other->name == saved && displayText(*other) == label;
            });
        if (!showsPresentDevice) {
            screen->setSelectedDevice(record);
            screen->refreshDeviceDisplay();
        }
    }
}

bool TDeviceThread::dropGoneDevice(const DeviceRecord& record) {
    bool logged = false;
    for (DeviceScreen* screen : m_screens) {
        if (screen->selectedDevice() != record) {
            continue;
        }
        // std::exchange yields the old flag, so a device selected on both screens is logged once.
        if (!std::exchange(logged, true)) {
            WriteLog("Selected device disconnect: %s", record->name.c_str());
        }
        screen->clearSelectedDevice();
        screen->refreshDeviceDisplay();
    }
    // A listed record stays in the list, unseen, until the window's refresh removes its entry and
    // clears listed; the next cycle that still misses it removes it here.
    if (!record->listed) {
        m_devices.remove(record);
        return false;
    }
    return true;
}

}  // namespace lodestack::corvath
