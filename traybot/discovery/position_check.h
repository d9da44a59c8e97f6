#pragma once
// Position checks: which drive of a unit sits in which drive slot. A drive's tray is
// opened and the tray sensors of the free slots are read; the slot whose sensor
// reads "out" is the drive's. Units not yet identified are identified first.

#include <memory>

#include "traybot/discovery/discovery_state.h"

namespace lodestack::traybot {

// After a scan: every unit not under check that has no robot ID, or a drive not yet
// probed, gets a TCheckThread. Drives of units without slots get position 255.
void startPositionChecks(DiscoveryState& state);

class TCheckThread {
public:
    // `unit` is marked `checking`.
    TCheckThread(DiscoveryState& state, std::shared_ptr<TDTXList> unit)
        : m_state(state), m_unit(std::move(unit)) {}

    void run();

private:
    void probeDrive(std::uint8_t port, const std::string& deviceId);
    std::uint8_t slotShowingOpenTray(std::uint8_t port);
    template <class Change>
    void changeDrive(std::uint8_t port, Change change);
    void setPosition(std::uint8_t port, std::uint8_t position);
    void markTrayFault(std::uint8_t port);

    DiscoveryState& m_state;
    std::shared_ptr<TDTXList> m_unit;
};

}  // namespace lodestack::traybot
