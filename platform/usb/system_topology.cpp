// The system's USB topology from sysfs: <root>/bus/usb/devices holds one entry per
// device ("usb1" root hubs, "1-2", "1-2.3" behind ports); hubs have class 09 and
// "maxchild" ports. A device's sysfs path stands in for its interface path, its
// entry name for its parent id prefix. Recorder drives are the sr block devices
// below a port's device, printers the usblp (usbmisc lp) devices.
#include <algorithm>
#include <map>

#include "platform/drives/drive_probe.h"
#include "platform/text/whole_number.h"
#include "platform/usb/event_tracker.h"
#include "platform/usb/sysfs_text.h"
#include "platform/usb/usb_topology.h"

namespace lodestack::usb {

namespace {

namespace fsys = std::filesystem;

// The bDeviceClass text sysfs shows for a hub, compared after trimming.
constexpr std::string_view kHubClass = "09";

std::string attribute(const fsys::path& device, const char* name) {
    return sysfsAttribute(device / name);
}

// Whole-text parse, so an empty attribute from a missing file gives nullopt.
std::optional<unsigned> number(const std::string& text, int base) {
    return text::parseWhole<unsigned>(text, base);
}

// "2.00" -> 0x0200, "3.10" -> 0x0310.
std::uint16_t usbVersion(const std::string& text) {
    // Both parts are read as hex: "3.20" gives major 3 and minor 0x20, so the result is 0x0320. A
    // missing or unparseable part counts as 0, and text without a dot is read as the major part
    // alone.
    const auto dot = text.find('.');
    const auto major = number(text.substr(0, dot), 16).value_or(0);
    const auto minor = dot == std::string::npos ? 0 : number(text.substr(dot + 1), 16).value_or(0);
    return static_cast<std::uint16_t>((major << 8) | (minor & 0xFF));
}

// The entry name of the device on `port` of the hub named `hubName`.
std::string childName(const std::string& hubName, std::uint8_t port) {
    // Children of a root hub such as "usb1" are "1-N"; children of any other hub are named with a
    // dot, e.g. port 3 of "1-2" is "1-2.3".
    if (hubName.starts_with("usb")) {
        return hubName.substr(3) + "-" + std::to_string(port);
    }
    return hubName + "." + std::to_string(port);
}

bool isBelow(const fsys::path& child, const fsys::path& parent) {
    const std::string inner = child.string();
    // The trailing slash keeps "/x/1-1" from matching a path under "/x/1-10".
    const std::string outer = parent.string() + "/";
    return inner.starts_with(outer);
}

// udev describes only the real /sys; a test's fake tree is read as plain sysfs.
drives::SystemView systemViewOf(const fsys::path& sysRoot) {
    const auto current = drives::SystemView::current();
    return sysRoot == current.sysRoot ? current : drives::SystemView{sysRoot};
}

std::string realPath(const fsys::path& path) {
    std::error_code ec;
    const fsys::path real = fsys::canonical(path, ec);
    // Resolves symlinks such as bus/usb/devices entries to the nested device folder; a failure
    // gives empty text.
    return ec ? std::string() : real.string();
}

class SystemTopology final : public UsbTopology {
public:
    // m_drives is built from m_root in the initializer list, which works because m_root is
    // declared before m_drives.
    explicit SystemTopology(fsys::path root)
        : m_root(std::move(root)), m_drives(drives::makeDriveProbe(systemViewOf(m_root))) {}

    std::vector<UsbHub> hubs() override {
        // Rebuilt on each call, so portPath knows only the hubs from the latest hubs(). A hub
        // needs class 09 and a maxchild count from 0 to 255. Its canonical folder becomes the hub
        // path and its entry name the parent id prefix.
        m_hubNames.clear();
        std::vector<UsbHub> found;
        for (const auto& name : deviceNames()) {
            const fsys::path device = devices() / name;
            const auto ports = number(attribute(device, "maxchild"), 10);
            if (attribute(device, "bDeviceClass") != kHubClass || !ports || *ports > 255) {
                continue;
            }
            const std::string path = realPath(device);
            m_hubNames[path] = name;
            found.push_back(UsbHub{path, name, static_cast<std::uint8_t>(*ports)});
        }
        return found;
    }

    std::optional<PortDevice> portDevice(const UsbHub& hub, std::uint8_t port) override {
        const fsys::path device = portPath(hub, port);
        const auto vendor = number(attribute(device, "idVendor"), 16);
        const auto product = number(attribute(device, "idProduct"), 16);
        // A port with no child entry, or whose vendor or product id isn't plain hex, reads as
        // empty.
        if (device.empty() || !vendor || !product) {
            return std::nullopt;
        }
        PortDevice found;
        found.port = port;
        found.vendorId = static_cast<std::uint16_t>(*vendor);
        found.productId = static_cast<std::uint16_t>(*product);
        found.usbVersion = usbVersion(attribute(device, "version"));
        // A missing or empty bConfigurationValue means unconfigured, unlike the simulated
        // topology, where an absent key means configured.
        found.configured = number(attribute(device, "bConfigurationValue"), 10).value_or(0) != 0;
        found.isHub = attribute(device, "bDeviceClass") == kHubClass;
        found.serial = attribute(device, "serial");
        found.description = attribute(device, "product");
        // Every port device gets a link built from bus and device numbers, e.g. busnum 1 and
        // devnum 7 give "usb:1:7", even when the device isn't a robot.
        found.robotLink = "usb:" + attribute(device, "busnum") + ":" + attribute(device, "devnum");
        if (found.isHub) {
            // Both this and hubs() use the canonical folder, so a chained hub's hubPath equals the
            // path hubs() reports for it.
            found.hubPath = realPath(device);
        }
        return found;
    }

    std::optional<DeviceClass> classify(const UsbHub& hub, const PortDevice& device) override {
        const fsys::path path = portPath(hub, device.port);
        // Drives are tried before printers, so a device with both an sr and an lp child is
        // reported as a drive.
        if (path.empty() || device.serial.empty()) {
            return std::nullopt;
        }
        const fsys::path real = realPath(path);
        if (auto drive = driveBelow(real)) {
            return drive;
        }
        if (hasChildIn("class/usbmisc", "lp", real)) {
            const std::string maker = attribute(path, "manufacturer");
            return DeviceClass{
                DeviceClass::Type::Printer, "", device.description,
                maker.empty() ? device.description : maker + " " + device.description};
        }
        return std::nullopt;
    }

    std::vector<DeviceEvent> takeEvents() override {
        std::map<std::string, std::string> view;
        for (const auto& name : deviceNames()) {
            // The view maps entry name to devnum, so a device that reappears under the same name
            // with another devnum counts as an arrival.
            view[name] = attribute(devices() / name, "devnum");
        }
        return m_events.update(std::move(view));
    }

private:
    fsys::path devices() const { return m_root / "bus/usb/devices"; }

    std::vector<std::string> deviceNames() const {
        std::vector<std::string> names;
        std::error_code ec;
        // A missing devices folder yields no names instead of throwing.
        for (const auto& entry : fsys::directory_iterator(devices(), ec)) {
            const std::string name = entry.path().filename().string();
            if (name.find(':') == std::string::npos) {  // interfaces carry ':'
                names.push_back(name);
            }
        }
        // Sorting by name orders entries such as "1-1", "1-1.4", "usb1"; hubs() returns hubs in
        // this order.
        std::sort(names.begin(), names.end());
        return names;
    }

    fsys::path portPath(const UsbHub& hub, std::uint8_t port) const {
        const auto name = m_hubNames.find(hub.path);
        if (name == m_hubNames.end()) {
            return {};
        }
        const fsys::path device = devices() / childName(name->second, port);
        std::error_code ec;
        // The child entry must exist; the empty path returned otherwise is the "nothing on this
        // port" signal that callers check.
        return fsys::exists(device, ec) ? device : fsys::path();
    }

    std::optional<DeviceClass> driveBelow(const fsys::path& usbDevice) {
        std::error_code ec;
        for (const auto& entry : fsys::directory_iterator(m_root / "class/block", ec)) {
            const std::string name = entry.path().filename().string();
            // Only sr block devices count, and each one's canonical folder must lie under the USB
            // device's folder, e.g. ".../1-1.2/1-1.2:1.0/host3/.../block/sr1" under ".../1-1.2".
            if (!name.starts_with("sr") || !isBelow(realPath(entry.path()), usbDevice)) {
                continue;
            }
            // The first sr device the probe accepts wins; its caption becomes the name and "/dev/"
            // plus the block name the device id.
            if (auto drive = m_drives->probe(name)) {
                return DeviceClass{DeviceClass::Type::Drive, "/dev/" + name, drive->caption, ""};
            }
        }
        return std::nullopt;
    }

    bool hasChildIn(const char* classFolder, std::string_view prefix,
                    const fsys::path& usbDevice) const {
        std::error_code ec;
        for (const auto& entry : fsys::directory_iterator(m_root / classFolder, ec)) {
            // Matches by entry name prefix, e.g. "lp0" for "lp", then by canonical location under
            // the USB device.
            if (entry.path().filename().string().starts_with(prefix) &&
                isBelow(realPath(entry.path()), usbDevice)) {
                return true;
            }
        }
        return false;
    }

    fsys::path m_root;
    std::unique_ptr<drives::DriveProbe> m_drives;
    std::map<std::string, std::string> m_hubNames;  // hub path -> entry name
    EventTracker m_events;
};

}  // namespace

std::unique_ptr<UsbTopology> makeSystemTopology(const fsys::path& sysRoot) {
    return std::make_unique<SystemTopology>(sysRoot);
}

}  // namespace lodestack::usb
