#pragma once
// TEventThread: scans the USB hubs after device events and evaluates every unit
// about every 500 ms. It alone adds and removes unit records, device items and
// unpaired drives; the checks and pairings it starts work on units marked
// `checking`.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "traybot/discovery/device_event_queue.h"
#include "traybot/discovery/discovery_state.h"

namespace lodestack::traybot {

class TEventThread {
public:
    // `evaluateUnits` runs after each cycle's wait, on this thread.
    TEventThread(AutoloaderList& units, const DiscoveryPorts& ports,
                 std::function<void()> evaluateUnits);
    ~TEventThread();

    void start();
    // Ends the loop; returns once it and the checks and pairings it started are done.
    void stop();

    // A cycle's scan part: takes device events, scans when one waits, starts checks.
    void scanStep();

    const UnpairedDrives& unpairedDrives() const { return m_state.unpaired; }
    bool pairingRuns() const { return m_state.pairingRuns; }

private:
    void loop();
    bool waitOrStop();

    DiscoveryState m_state;
    DeviceEventQueue m_events;
    bool m_scanStoppedAtCheckedUnit = false;
    std::function<void()> m_evaluateUnits;

    std::mutex m_stopLock;
    std::condition_variable m_stopSignal;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace lodestack::traybot
