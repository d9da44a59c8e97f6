/*
 * Runs the discovery cycle on its own thread. Each pass queues new topology events, scans when an
 * event waits, starts position checks, then waits up to kCycleWait before it evaluates units. stop
 * sets m_stopping under the lock, wakes the wait, joins the thread, and then waits until every
 * task started has ended.
 */
#include "traybot/discovery/event_thread.h"

#include <chrono>

#include "traybot/discovery/position_check.h"
#include "traybot/discovery/usb_scan.h"

namespace lodestack::traybot {

namespace {

constexpr std::chrono::milliseconds kCycleWait{500};

}  // namespace

TEventThread::TEventThread(AutoloaderList& units, const DiscoveryPorts& ports,
                           std::function<void()> evaluateUnits)
    : m_state(units, ports), m_evaluateUnits(std::move(evaluateUnits)) {}

TEventThread::~TEventThread() {
    stop();
}

void TEventThread::start() {
    m_thread = std::thread([this] { loop(); });
}

void TEventThread::stop() {
    {
        std::lock_guard guard(m_stopLock);
        m_stopping = true;
    }
    m_stopSignal.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_state.ports.tasks.waitAll();
}

// An event stays queued while a pairing runs, or once after a scan that stopped at a
// unit under check, so that the scan is repeated next cycle.
void TEventThread::scanStep() {
    for (usb::DeviceEvent event : m_state.ports.topology.takeEvents()) {
        m_events.append(event);
    }
    if (!m_events.front()) {
        return;
    }
    // The scan runs whenever an event waits; only the event's removal is held back. Clearing the
    // flag lets a later cycle remove the event once a scan finishes without stopping at a checked
    // unit and no pairing runs.
    if (!m_state.pairingRuns && !m_scanStoppedAtCheckedUnit) {
        m_events.removeFront();
    } else {
        m_scanStoppedAtCheckedUnit = false;
    }
    m_scanStoppedAtCheckedUnit = UsbScan(m_state).run();
    startPositionChecks(m_state);
}

void TEventThread::loop() {
    for (;;) {
        scanStep();
        if (!waitOrStop()) {
            return;
        }
        m_evaluateUnits();
    }
}

bool TEventThread::waitOrStop() {
    std::unique_lock guard(m_stopLock);
    // wait_for returns the predicate's value, so false means the wait ran out without a stop.
    return !m_stopSignal.wait_for(guard, kCycleWait, [this] { return m_stopping; });
}

}  // namespace lodestack::traybot
