#pragma once
// What the event thread shares with the check and pairing threads it starts.

#include <atomic>

#include "traybot/discovery/discovery_ports.h"
#include "traybot/discovery/identification.h"
#include "traybot/discovery/unpaired_drives.h"
#include "traybot/units/autoloader_list.h"

namespace lodestack::traybot {

struct DiscoveryState {
    DiscoveryState(AutoloaderList& unitList, const DiscoveryPorts& discoveryPorts)
        : units(unitList), ports(discoveryPorts), identifier(ports.clock, ports.store) {}

    AutoloaderList& units;
    const DiscoveryPorts& ports;
    UnpairedDrives unpaired;
    std::atomic<bool> pairingRuns = false;  // the pairing mark
    Identifier identifier;
};

}  // namespace lodestack::traybot
