#pragma once
// The USB topology as autoloader discovery sees it: hubs, the device on each port,
// and what a device is. A hub's path identifies it between scans, the way a device
// interface path does; its parent id prefix names it inside device keys.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lodestack::usb {

inline constexpr std::uint16_t kUsbVersion3 = 0x0300;

struct UsbHub {
    std::string path;
    std::string parentIdPrefix;
    std::uint8_t portCount = 0;
};

struct PortDevice {
    std::uint8_t port = 0;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t usbVersion = 0;  // bcdUSB
    bool configured = false;
    bool isHub = false;
    std::string serial;       // empty when the device has no serial number
    std::string description;  // as the system gives it
    std::string robotLink;    // where a robot controller's link is opened
    std::string hubPath;      // a hub: that hub's path
};

struct DeviceClass {
    enum class Type { Drive, Printer };
    Type type = Type::Drive;
    std::string deviceId;  // drive: "/dev/srN" or "sim:<name>"; printer: empty
    std::string name;      // drive: friendly name; printer: printer name
    std::string model;     // printer: its description; drive: empty
};

// Device events, numbered as the system's device-change events.
enum class DeviceEvent : std::uint16_t { Arrival = 0x8000, Removal = 0x8004 };

class UsbTopology {
public:
    virtual ~UsbTopology() = default;
    // The hubs present now; a hub whose port count cannot be read is left out.
    virtual std::vector<UsbHub> hubs() = 0;
    // The device connected to the port, or nullopt (nothing there, or the query failed).
    virtual std::optional<PortDevice> portDevice(const UsbHub& hub, std::uint8_t port) = 0;
    // Recorder drives and printers; nullopt for anything else, and for a device
    // without a serial number.
    virtual std::optional<DeviceClass> classify(const UsbHub& hub, const PortDevice& device) = 0;
    // What changed since the last call: hubs or devices that came (Arrival) or went
    // (Removal). The first call reports nothing.
    virtual std::vector<DeviceEvent> takeEvents() = 0;
};

// The simulated topology of <folder> (normally <data folder>/SimUsb).
std::unique_ptr<UsbTopology> makeSimulatedTopology(const std::filesystem::path& folder);
std::filesystem::path simUsbFolder();

// The system's topology read from sysfs under `sysRoot` (normally /sys), with udev
// properties of drives where the udev database exists.
std::unique_ptr<UsbTopology> makeSystemTopology(const std::filesystem::path& sysRoot = "/sys");

// Both at once: hubs of every topology, each answered by the one that listed it.
std::unique_ptr<UsbTopology> combineTopologies(std::vector<std::unique_ptr<UsbTopology>> parts);

}  // namespace lodestack::usb
