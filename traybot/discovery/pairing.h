#pragma once
// Matching stand-alone drives to the separate-drive units that wait for one:
// each drive's tray is opened in turn, and the unit whose tray sensor then reads
// "out" owns it as drive 1. Waiting units are identified either way.

#include <memory>
#include <vector>

#include "traybot/discovery/discovery_state.h"

namespace lodestack::traybot {

class TPairThread {
public:
    // `waiting` units are marked `checking`; the pairing mark is set.
    TPairThread(DiscoveryState& state, std::vector<std::shared_ptr<TDTXList>> waiting)
        : m_state(state), m_waiting(std::move(waiting)) {}

    void run();

private:
    // The waiting unit whose tray sensor reads "out" while this drive's tray is open.
    std::shared_ptr<TDTXList> unitShowingOpenTray();
    void giveDrive(TDTXList& unit, const TItemList& drive);
    void finish(TDTXList& unit);

    DiscoveryState& m_state;
    std::vector<std::shared_ptr<TDTXList>> m_waiting;
};

}  // namespace lodestack::traybot
