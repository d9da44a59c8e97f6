// The simulated topology: one INI file per hub in the SimUsb folder.
//   [Hub]    Path, ParentIdPrefix, Ports
//   [PortN]  Vendor, Product ("0x%04X"), UsbVersion ("0x0200"), Configured (0/1),
//            Serial, Description, Kind = robot (Link) | drive (Device, FriendlyName)
//            | printer (Name, Model) | hub (HubPath); no section: nothing connected
// A file that disappears is an unplugged hub; any change of a file is a device event.
#include <algorithm>
#include <map>

#include "platform/fs/file_io.h"
#include "platform/fs/folders.h"
#include "platform/ini/ini_document.h"
#include "platform/text/whole_number.h"
#include "platform/usb/event_tracker.h"
#include "platform/usb/usb_topology.h"

namespace lodestack::usb {

namespace {

using ini::detail::IniDocument;

// Base 16 accepts an optional 0x or 0X prefix, so "0x1723" gives 0x1723, while "0x" alone leaves
// empty digits and fails. A missing key, a sign, blanks or trailing characters also give nullopt.
std::optional<unsigned> parseNumber(const std::optional<std::string>& text, int base) {
    if (!text) {
        return std::nullopt;
    }
    std::string_view digits = *text;
    if (base == 16 && (digits.starts_with("0x") || digits.starts_with("0X"))) {
        digits.remove_prefix(2);
    }
    return text::parseWhole<unsigned>(digits, base);
}

// A missing key reads as empty text, so callers can't tell an absent key from a blank one.
std::string textOf(const IniDocument& doc, const std::string& section, std::string_view key) {
    return doc.find(section, key).value_or("");
}

struct HubFile {
    UsbHub hub;
    IniDocument doc;
};

std::optional<HubFile> readHubFile(const std::filesystem::path& file) {
    auto bytes = fs::readFileBytes(file);
    if (!bytes) {
        return std::nullopt;
    }
    IniDocument doc(*bytes);
    const auto ports = parseNumber(doc.find("Hub", "Ports"), 10);
    const std::string path = textOf(doc, "Hub", "Path");
    // A hub needs a non-empty Path and a Ports count from 0 to 255, so the count fits the uint8_t
    // port count. A file that fails either check is skipped as if absent.
    if (path.empty() || !ports || *ports > 255) {
        return std::nullopt;
    }
    UsbHub hub{path, textOf(doc, "Hub", "ParentIdPrefix"), static_cast<std::uint8_t>(*ports)};
    return HubFile{std::move(hub), std::move(doc)};
}

std::optional<PortDevice> readPort(const IniDocument& doc, std::uint8_t port) {
    const std::string section = "Port" + std::to_string(port);
    const auto vendor = parseNumber(doc.find(section, "Vendor"), 16);
    const auto product = parseNumber(doc.find(section, "Product"), 16);
    // Vendor and Product must both be present and fit 16 bits; otherwise the port reads as empty,
    // which is also what a missing [PortN] section gives.
    if (!vendor || !product || *vendor > 0xFFFF || *product > 0xFFFF) {
        return std::nullopt;
    }
    PortDevice device;
    device.port = port;
    device.vendorId = static_cast<std::uint16_t>(*vendor);
    device.productId = static_cast<std::uint16_t>(*product);
    // Absent keys default to USB version 0x0200 and to configured.
    device.usbVersion = static_cast<std::uint16_t>(
        parseNumber(doc.find(section, "UsbVersion"), 16).value_or(0x0200));
    device.configured = parseNumber(doc.find(section, "Configured"), 10).value_or(1) != 0;
    device.serial = textOf(doc, section, "Serial");
    device.description = textOf(doc, section, "Description");
    const std::string kind = textOf(doc, section, "Kind");
    // Only the robot and hub kinds shape the port record; drive and printer keys are read later by
    // classify from the same section.
    if (kind == "robot") {
        device.robotLink = textOf(doc, section, "Link");
    } else if (kind == "hub") {
        device.isHub = true;
        device.hubPath = textOf(doc, section, "HubPath");
    }
    return device;
}

class SimulatedTopology final : public UsbTopology {
public:
    explicit SimulatedTopology(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    std::vector<UsbHub> hubs() override {
        // Rebuilt on each call from the folder's current files; portDevice and classify answer
        // only for hubs seen by the latest hubs(). Files are read in sorted name order, and a
        // later file with the same Path replaces the earlier document, though both hubs are
        // returned.
        m_files.clear();
        std::vector<UsbHub> found;
        for (const auto& file : hubFiles()) {
            if (auto hubFile = readHubFile(file)) {
                found.push_back(hubFile->hub);
                m_files.insert_or_assign(hubFile->hub.path, std::move(*hubFile));
            }
        }
        return found;
    }

    std::optional<PortDevice> portDevice(const UsbHub& hub, std::uint8_t port) override {
        const auto file = m_files.find(hub.path);
        // Ports are numbered from 1 up to the hub's Ports count, so 0 or a port beyond the count
        // gives nullopt even when a section exists for it.
        if (file == m_files.end() || port < 1 || port > file->second.hub.portCount) {
            return std::nullopt;
        }
        return readPort(file->second.doc, port);
    }

    std::optional<DeviceClass> classify(const UsbHub& hub, const PortDevice& device) override {
        const auto file = m_files.find(hub.path);
        // A device without a serial number is never classified, whatever its Kind.
        if (file == m_files.end() || device.serial.empty()) {
            return std::nullopt;
        }
        const IniDocument& doc = file->second.doc;
        const std::string section = "Port" + std::to_string(device.port);
        const std::string kind = textOf(doc, section, "Kind");
        if (kind == "drive") {
            const std::string deviceId = textOf(doc, section, "Device");
            // A drive needs a Device id; its FriendlyName may be empty.
            if (deviceId.empty()) {
                return std::nullopt;
            }
            return DeviceClass{DeviceClass::Type::Drive, deviceId,
                               textOf(doc, section, "FriendlyName"), ""};
        }
        if (kind == "printer") {
            return DeviceClass{DeviceClass::Type::Printer, "", textOf(doc, section, "Name"),
                               textOf(doc, section, "Model")};
        }
        return std::nullopt;
    }

    // Maps each .ini file name to its full bytes, independently of hubs() and m_files. Any edit
    // therefore reports an Arrival and a deleted file a Removal; an unreadable file is stored as
    // empty text.
    std::vector<DeviceEvent> takeEvents() override {
        std::map<std::string, std::string> contents;
        for (const auto& file : hubFiles()) {
            auto bytes = fs::readFileBytes(file);
            contents[file.filename().string()] = bytes ? *bytes : std::string();
        }
        return m_events.update(std::move(contents));
    }

private:
    std::vector<std::filesystem::path> hubFiles() const {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        // A folder that can't be opened yields no files instead of throwing.
        for (const auto& entry : std::filesystem::directory_iterator(m_folder, ec)) {
            if (entry.path().extension() == ".ini" && entry.is_regular_file(ec)) {
                files.push_back(entry.path());
            }
        }
        // Sorting gives hubs() and the event view the same order on every call, whatever order the
        // directory lists.
        std::sort(files.begin(), files.end());
        return files;
    }

    std::filesystem::path m_folder;
    std::map<std::string, HubFile> m_files;  // by hub path, from the latest hubs()
    EventTracker m_events;
};

}  // namespace

std::filesystem::path simUsbFolder() {
    return fs::dataFolder() / "SimUsb";
}

std::unique_ptr<UsbTopology> makeSimulatedTopology(const std::filesystem::path& folder) {
    return std::make_unique<SimulatedTopology>(folder);
}

}  // namespace lodestack::usb
