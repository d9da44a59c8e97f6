/*
 * Makes one discovery pass over the USB topology. run clears presence flags, lists the hubs and
 * walks each one. It then removes units with nothing present, drops absent unpaired drives,
 * relinks chained-unit items by hub path, and may start a pairing task. Presence flags are the
 * shared state between these steps: the walk sets present on everything it sees, and whatever
 * stays unset is removed. Units under check are skipped throughout, and a walk that meets one
 * makes run return true.
 */
#include "traybot/discovery/usb_scan.h"

#include <algorithm>
#include <map>

#include "platform/virtual/autoloader_models.h"
#include "traybot/discovery/pairing.h"
#include "traybot/discovery/unit_publication.h"
#include "traybot/robot/usb_robot_link.h"

namespace lodestack::traybot {

namespace {

// Items are created only for devices seen in this scan, so they start present and not yet probed.
TItemList newItem(std::uint8_t port) {
    TItemList item;
    item.port = port;
    item.position = kPositionNotProbed;
    item.present = true;
    return item;
}

std::optional<TItemList> classifiedItem(usb::UsbTopology& topology, const usb::UsbHub& hub,
                                        const usb::PortDevice& device) {
    // Devices the topology cannot classify become no item at all.
    const auto found = topology.classify(hub, device);
    if (!found) {
        return std::nullopt;
    }
    TItemList item = newItem(device.port);
    item.name = found->name;
    // Every classified device that is not a drive is treated as a printer.
    if (found->type == usb::DeviceClass::Type::Drive) {
        item.type = kItemDrive;
        item.driveLetter = found->deviceId;
    } else {
        item.type = kItemPrinter;
        item.model = found->model;
    }
    return item;
}

bool isStandAloneCandidate(const usb::PortDevice& device) {
    // A stand-alone drive must be USB 3 or later, configured, and not itself a hub.
    return device.usbVersion >= usb::kUsbVersion3 && device.configured && !device.isHub;
}

}  // namespace

std::string descriptionText(std::string_view description) {
    // For example, "a;b;Robot" has its last ';' at index 3, which leaves "Robot".
    const auto separator = description.rfind(';');
    return std::string(separator == std::string_view::npos ? description
                                                           : description.substr(separator + 1));
}

bool UsbScan::run() {
    // Reset on every run, so the result reflects only this scan.
    m_stoppedAtCheckedUnit = false;
    clearPresence();
    // Kept for the whole run so that chainedUnitItem can tell which downstream hubs are present.
    m_hubs = m_ports.topology.hubs();
    for (const usb::UsbHub& hub : m_hubs) {
        walkHub(hub);
    }
    removeVanishedUnits();
    // While a pairing runs, clearPresence marked nothing absent, and the unpaired list is left as
    // the pairing found it.
    if (!m_state.pairingRuns) {
        m_state.unpaired.dropAbsent();
    }
    // Runs after removal, so items that pointed at removed units get a null link.
    refreshChainLinks();
    startPairing();
    return m_stoppedAtCheckedUnit;
}

// While a pairing runs nothing is cleared, so nothing can vanish under it.
void UsbScan::clearPresence() {
    if (m_state.pairingRuns) {
        return;
    }
    for (const auto& unit : m_state.units.all()) {
        if (unit->checking) {
            continue;
        }
        // The unit flag is set before the lock is taken; the item flags are set under it.
        unit->present = false;
        std::lock_guard guard(unit->lock);
        for (TItemList& item : unit->items) {
            item.present = false;
        }
    }
    m_state.unpaired.markAllAbsent();
}

// A hub carries at most one controller. Once it is found the walk starts over, so
// that every other port of the hub counts as one of the unit's devices.
void UsbScan::walkHub(const usb::UsbHub& hub) {
    std::shared_ptr<TDTXList> unit;
    std::uint8_t robotPort = 0;
    // port is unsigned so that setting it to 0 and incrementing restarts the walk at port 1.
    for (unsigned port = 1; port <= hub.portCount; ++port) {
        const auto device = m_ports.topology.portDevice(hub, static_cast<std::uint8_t>(port));
        if (!device) {
            continue;
        }
        // Only the first configured device from a robot vendor is taken as the controller.
        // robotPort stays nonzero after that.
        if (robotPort == 0 && device->configured && isRobotVendor(device->vendorId)) {
            unit = unitOfController(hub, *device);
            if (!unit) {
                // Returning here leaves this hub's devices unmarked. They are then removed, unless
                // the unit is the one under check.
                return;
            }
            robotPort = device->port;
            // Restarts at port 1, so ports before the controller are also seen as the unit's
            // devices.
            port = 0;
        } else if (robotPort != 0 && device->port != robotPort) {
            noteUnitDevice(*unit, hub, *device);
        } else {
            noteStandAloneDrive(hub, *device);
        }
    }
}

std::shared_ptr<TDTXList> UsbScan::unitOfController(const usb::UsbHub& hub,
                                                    const usb::PortDevice& controller) {
    // A hub without a parent ID prefix gets no unit.
    if (hub.parentIdPrefix.empty()) {
        return nullptr;
    }
    for (const auto& unit : m_state.units.all()) {
        // The lock is held only while reading hubPath.
        std::unique_lock guard(unit->lock);
        if (unit->hubPath != hub.path) {
            continue;
        }
        guard.unlock();
        if (unit->checking) {
            m_stoppedAtCheckedUnit = true;
            return nullptr;
        }
        unit->present = true;
        return unit;
    }
    return createUnit(hub, controller);
}

// Kept only when its link opens; otherwise the next scan tries again.
std::shared_ptr<TDTXList> UsbScan::createUnit(const usb::UsbHub& hub,
                                              const usb::PortDevice& controller) {
    // The controller's robotLink address is passed to the link opener.
    auto link = m_ports.openLink(controller.robotLink);
    if (!link) {
        m_ports.log("robot controller on " + hub.path + " not reachable: " + link.error().message);
        return nullptr;
    }
    auto unit = std::make_shared<TDTXList>();
    unit->vendorId = controller.vendorId;
    unit->productId = controller.productId;
    unit->channel = std::make_unique<RobotChannel>(std::move(*link), *unit);
    unit->writeLog = m_ports.log;
    unit->present = true;
    unit->hubPath = hub.path;
    unit->deviceDesc = descriptionText(controller.description);
    m_state.units.add(unit);
    return unit;
}

void UsbScan::noteUnitDevice(TDTXList& unit, const usb::UsbHub& hub,
                             const usb::PortDevice& device) {
    {
        std::lock_guard guard(unit.lock);
        // An item already at this port is only marked present. A different device swapped onto the
        // same port keeps the old item.
        for (TItemList& item : unit.items) {
            if (item.port == device.port) {
                item.present = true;
                return;
            }
        }
    }
    // Classification runs outside the unit's lock, which is taken again only to append.
    const auto item =
        device.isHub ? chainedUnitItem(device) : classifiedItem(m_ports.topology, hub, device);
    if (!item) {
        return;
    }
    std::lock_guard guard(unit.lock);
    unit.items.push_back(*item);
    // Within one walk items arrive in ascending port order. Items added in later scans are
    // re-sorted by port only when a chained unit is added.
    if (item->type == kItemChainedUnit) {
        std::stable_sort(unit.items.begin(), unit.items.end(),
                         [](const TItemList& a, const TItemList& b) { return a.port < b.port; });
    }
}

// A hub on a unit's port is a chained unit when that hub is among the present ones.
std::optional<TItemList> UsbScan::chainedUnitItem(const usb::PortDevice& device) const {
    const bool present = std::any_of(m_hubs.begin(), m_hubs.end(), [&](const usb::UsbHub& hub) {
        // An empty hub path never matches, even if a listed hub has an empty path.
        return !device.hubPath.empty() && hub.path == device.hubPath;
    });
    if (!present) {
        return std::nullopt;
    }
    TItemList item = newItem(device.port);
    item.type = kItemChainedUnit;
    item.name = device.hubPath;
    return item;
}

void UsbScan::noteStandAloneDrive(const usb::UsbHub& hub, const usb::PortDevice& device) {
    // During a pairing no stand-alone drive is marked or added.
    if (!isStandAloneCandidate(device) || m_state.pairingRuns) {
        return;
    }
    // For example, hub path "H" and port 4 give the key "H&4".
    const std::string key = hub.path + "&" + std::to_string(device.port);
    // A drive already paired into a unit is checked first, then the unpaired list; either match
    // ends the lookup.
    if (markKnownStandAloneDrive(key) || m_state.unpaired.markPresent(key)) {
        return;
    }
    auto item = classifiedItem(m_ports.topology, hub, device);
    // Stand-alone candidates that classify as printers are ignored.
    if (item && item->type == kItemDrive) {
        item->model = key;
        m_state.unpaired.add(std::move(*item));
    }
}

bool UsbScan::markKnownStandAloneDrive(const std::string& key) {
    for (const auto& unit : m_state.units.all()) {
        std::lock_guard guard(unit->lock);
        for (TItemList& item : unit->items) {
            // A paired stand-alone drive keeps its key in model, which is how it is found here.
            if (item.type == kItemDrive && item.model == key) {
                item.present = true;
                return true;
            }
        }
    }
    return false;
}

void UsbScan::removeVanishedUnits() {
    for (const auto& unit : m_state.units.all()) {
        if (unit->present) {
            continue;
        }
        {
            std::lock_guard guard(unit->lock);
            // Items still present keep an absent unit alive, such as a paired drive that
            // markKnownStandAloneDrive found elsewhere.
            std::erase_if(unit->items, [](const TItemList& item) { return !item.present; });
            if (!unit->items.empty()) {
                continue;
            }
        }
        // The channel is closed before the unit is published as unplugged and removed from the
        // store.
        unit->channel->close();
        publishUnplugged(*unit, m_ports.store, m_ports.grid);
        m_state.units.remove(unit);
    }
}

void UsbScan::refreshChainLinks() {
    const auto units = m_state.units.all();
    std::map<std::string, std::shared_ptr<TDTXList>> byHub;
    for (const auto& unit : units) {
        std::lock_guard guard(unit->lock);
        // If two units share a hub path, emplace keeps the first.
        byHub.emplace(unit->hubPath, unit);
    }
    for (const auto& unit : units) {
        std::lock_guard guard(unit->lock);
        for (TItemList& item : unit->items) {
            if (item.type == kItemChainedUnit) {
                const auto found = byHub.find(item.name);
                // A chained hub with no unit of its own gets a null link.
                item.linkedUnit = found == byHub.end() ? nullptr : found->second;
            }
        }
    }
}

// A unit already under check joins a later pairing: two threads must not share it.
void UsbScan::startPairing() {
    if (m_state.pairingRuns || m_state.unpaired.empty()) {
        return;
    }
    std::vector<std::shared_ptr<TDTXList>> waiting;
    for (const auto& unit : m_state.units.all()) {
        // Only units of the separate-drive product qualify, and only when they are not under check
        // and have no items.
        if (unit->productId != autoloader::kSeparateDriveProduct || unit->checking) {
            continue;
        }
        std::lock_guard guard(unit->lock);
        if (unit->items.empty()) {
            // checking is set under the unit's lock before the unit is handed to the pairing.
            // Later scans therefore skip this unit.
            unit->checking = true;
            waiting.push_back(unit);
        }
    }
    if (waiting.empty()) {
        return;
    }
    m_state.pairingRuns = true;
    // m_state is captured by reference, so the state must outlive the task. With InlineTasks the
    // pairing runs before run returns.
    m_ports.tasks.run([&state = m_state, waiting = std::move(waiting)]() mutable {
        TPairThread(state, std::move(waiting)).run();
    });
}

}  // namespace lodestack::traybot
