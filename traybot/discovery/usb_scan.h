#pragma once
// One scan of the USB hubs: finds robot controllers (one unit per hub), the drives,
// printers and chained hubs on the other ports of a unit's hub, and stand-alone
// USB 3 drives; removes units that are gone and starts the pairing of units that
// wait for a stand-alone drive. Runs on the event thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/usb/usb_topology.h"
#include "traybot/discovery/discovery_state.h"

namespace lodestack::traybot {

// Pairing waits for the drive of this product, attached on its own.

// The text after the last ';' of a device description, or all of it.
std::string descriptionText(std::string_view description);

class UsbScan {
public:
    explicit UsbScan(DiscoveryState& state) : m_state(state), m_ports(state.ports) {}

    // True when a hub walk stopped at a unit under check: the scan is to be repeated.
    bool run();

private:
    void clearPresence();
    void walkHub(const usb::UsbHub& hub);
    // The unit of the controller on this hub: found, created, or none (walk stops).
    std::shared_ptr<TDTXList> unitOfController(const usb::UsbHub& hub,
                                               const usb::PortDevice& controller);
    std::shared_ptr<TDTXList> createUnit(const usb::UsbHub& hub, const usb::PortDevice& controller);
    void noteUnitDevice(TDTXList& unit, const usb::UsbHub& hub, const usb::PortDevice& device);
    std::optional<TItemList> chainedUnitItem(const usb::PortDevice& device) const;
    void noteStandAloneDrive(const usb::UsbHub& hub, const usb::PortDevice& device);
    bool markKnownStandAloneDrive(const std::string& key);
    void removeVanishedUnits();
    void refreshChainLinks();
    void startPairing();

    DiscoveryState& m_state;
    const DiscoveryPorts& m_ports;
    std::vector<usb::UsbHub> m_hubs;  // present in this scan
    bool m_stoppedAtCheckedUnit = false;
};

}  // namespace lodestack::traybot
