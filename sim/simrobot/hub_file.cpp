/*
 * Builds the INI text of the simulated USB hub files that describe a unit: a Hub section first,
 * then one PortN section per device. The robot comes first, then its drives, an optional printer,
 * and a hub entry for each chained unit. hubFiles returns name and text pairs; writeHubFiles
 * writes each one atomically, and removeHubFiles deletes both possible files. For the
 * separate-drive product, drives are left off the main hub and the first drive is put alone on a
 * second "-usb3" hub with a USB 3 version.
 */
#include "sim/simrobot/hub_file.h"

#include <cstdio>

#include "platform/fs/file_io.h"
#include "platform/ini/ini_document.h"
#include "platform/usb/usb_topology.h"
#include "platform/virtual/autoloader_models.h"
#include "platform/virtual/virtual_drive.h"

namespace lodestack::simrobot {

namespace {

using ini::detail::IniDocument;

// Ports never reads fewer than 4. A robot with one drive fills 2 port sections but still writes
// Ports=4.
constexpr int kMinPorts = 4;

// Masking to 16 bits keeps the text to at most "0x" plus four digits, which fits the buffer;
// 0x0E8D gives "0x0E8D".
std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
    return text;
}

class HubWriter {
public:
    explicit HubWriter(const std::string& name) : m_name(name) {}

    void device(std::uint16_t vendor, std::uint16_t product, const char* usbVersion,
                const std::string& serial, const std::string& description, const char* kind) {
        // Each device opens the next Port section, counting from 1. Later set calls write into
        // that section, so they must follow the device they describe.
        m_section = "Port" + std::to_string(++m_port);
        set("Vendor", hex4(vendor));
        set("Product", hex4(product));
        set("UsbVersion", usbVersion);
        set("Configured", "1");
        set("Serial", serial);
        set("Description", description);
        set("Kind", kind);
    }
    void set(const char* key, const std::string& value) { m_doc.set(m_section, key, value); }

    std::string finish(const std::string& path) {
        // The Hub section is built in its own document and placed before the port text, so it
        // always comes first.
        IniDocument head("");
        head.set("Hub", "Path", path);
        head.set("Hub", "ParentIdPrefix", "simhub&" + m_name);
        head.set("Hub", "Ports", std::to_string(std::max(m_port, kMinPorts)));
        return head.bytes() + m_doc.bytes();
    }

private:
    std::string m_name;
    IniDocument m_doc{""};
    std::string m_section;
    int m_port = 0;
};

void addDrive(HubWriter& hub, const std::string& unit, int slot, const char* usbVersion) {
    const std::string name = driveName(unit, slot);
    std::string friendly = "Lodestack Virtual Recorder";
    // The friendly name uses the drive's vendor and product when its state loads, and the fixed
    // default otherwise.
    if (auto drive = simdev::VirtualDrive::open(name)) {
        if (auto state = drive->load()) {
            friendly = state->vendor + " " + state->product;
        }
    }
    // All drives share these USB IDs; the serial tells them apart, so unit "r1" slot 2 gives
    // "SIMDr12".
    hub.device(0x0E8D, 0x1887, usbVersion, "SIMD" + unit + std::to_string(slot),
               "USB Mass Storage Device", "drive");
    hub.set("Device", std::string(simdev::kDeviceIdPrefix) + name);
    hub.set("FriendlyName", friendly + " USB Device");
}

std::string fileName(const std::string& unit) {
    return unit + ".ini";
}
std::string usb3FileName(const std::string& unit) {
    return unit + "-usb3.ini";
}

}  // namespace

std::string hubPath(const std::string& unit) {
    return "simusb:" + unit;
}

std::filesystem::path hubFilePath(const std::string& unit) {
    return usb::simUsbFolder() / fileName(unit);
}

std::vector<std::pair<std::string, std::string>> hubFiles(const std::string& unit,
                                                          const UnitState& state) {
    std::vector<std::pair<std::string, std::string>> files;
    HubWriter hub(unit);
    hub.device(state.vendorId, state.productId, "0x0200", "SIMR" + unit, state.description,
               "robot");
    hub.set("Link", linkSocket(unit).string());
    const bool separateDrive = state.productId == autoloader::kSeparateDriveProduct;
    // For the separate-drive product the loop condition skips every drive.
    for (int slot = 1; slot <= state.drives && !separateDrive; ++slot) {
        addDrive(hub, unit, slot, "0x0200");
    }
    if (state.printer) {
        hub.device(0x04B8, 0x0007, "0x0200", "SIMP" + unit, "USB Printing Support", "printer");
        hub.set("Name", unit + " Disc Printer");
        hub.set("Model", "Lodestack Simulated Disc Printer");
    }
    // Each chained unit appears as a hub port that points to that unit's own hub path.
    for (const std::string& chained : state.chained) {
        hub.device(0x05E3, 0x0608, "0x0200", "", "Generic USB Hub", "hub");
        hub.set("HubPath", hubPath(chained));
    }
    files.emplace_back(fileName(unit), hub.finish(hubPath(unit)));
    if (separateDrive && state.drives > 0) {
        HubWriter usb3(unit + "-usb3");
        addDrive(usb3, unit, 1, "0x0300");
        files.emplace_back(usb3FileName(unit), usb3.finish(hubPath(unit + "-usb3")));
    }
    return files;
}

Result<void> writeHubFiles(const std::string& unit, const UnitState& state) {
    std::error_code ec;
    // The directory error is not checked. The first failed write stops the loop and is returned,
    // and files written before it stay in place.
    std::filesystem::create_directories(usb::simUsbFolder(), ec);
    for (const auto& [name, text] : hubFiles(unit, state)) {
        if (auto written = fs::writeFileAtomically(usb::simUsbFolder() / name, text); !written) {
            return written;
        }
    }
    return {};
}

void removeHubFiles(const std::string& unit) {
    std::error_code ec;
    // Errors are ignored, so a unit with no usb3 file is removed without failure.
    std::filesystem::remove(usb::simUsbFolder() / fileName(unit), ec);
    std::filesystem::remove(usb::simUsbFolder() / usb3FileName(unit), ec);
}

}  // namespace lodestack::simrobot
