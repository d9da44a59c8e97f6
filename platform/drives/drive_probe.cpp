/*
 * Finds optical drives and describes them as ProbedDrive values, through one of two DriveProbe
 * implementations chosen by makeDriveProbe. UdevProbe lists block devices marked ID_CDROM=1 and
 * passes each device's properties to driveFromProperties, which decides writability from the
 * drive's write flags. SysfsProbe walks <sysRoot>/class/block for "sr" devices whose device/type
 * matches kScsiTypeCdrom and marks every one writable. Both build captions with driveCaption.
 */
#include "platform/drives/drive_probe.h"

#include <libudev.h>

#include <algorithm>
#include <array>

#include "platform/drives/udev_handles.h"
#include "platform/fs/file_io.h"
#include "platform/text/text.h"

namespace lodestack::drives {

namespace {

// The drive's own capabilities as udev's cdrom_id reports them (the ID_CDROM_MEDIA_*
// flags describe the disc inside and say nothing about writing).
constexpr std::array kWriteFlags{
    "ID_CDROM_CD_R",         "ID_CDROM_CD_RW",         "ID_CDROM_DVD_R",
    "ID_CDROM_DVD_RW",       "ID_CDROM_DVD_RAM",       "ID_CDROM_DVD_PLUS_R",
    "ID_CDROM_DVD_PLUS_RW",  "ID_CDROM_DVD_PLUS_R_DL", "ID_CDROM_DVD_PLUS_RW_DL",
    "ID_CDROM_BD_R",         "ID_CDROM_BD_RE",         "ID_CDROM_HDDVD_R",
    "ID_CDROM_HDDVD_RW",
};

constexpr std::string_view kScsiTypeCdrom = "5";
constexpr std::string_view kOpticalBlockPrefix = "sr";

// A missing or unreadable attribute yields an empty string, which matches no type and counts as an
// empty vendor or model.
std::string sysfsAttribute(const std::filesystem::path& file) {
    const auto bytes = fs::readFileBytes(file);
    return bytes ? std::string(text::trimControl(*bytes)) : std::string();
}

// udev writes blanks in ID_VENDOR and ID_MODEL as "_".
std::string udevText(std::string text) {
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}

class SysfsProbe final : public DriveProbe {
public:
    explicit SysfsProbe(std::filesystem::path sysRoot) : m_blocks(sysRoot / "class/block") {}

    std::vector<ProbedDrive> drives() const override {
        std::vector<ProbedDrive> found;
        std::error_code ec;
        // The error_code form makes a missing class/block directory give an empty list instead of
        // an exception.
        for (const auto& entry : std::filesystem::directory_iterator(m_blocks, ec)) {
            const std::string name = entry.path().filename().string();
            // Only names starting with "sr" are probed; others are skipped without reading sysfs.
            if (!name.starts_with(kOpticalBlockPrefix)) {
                continue;
            }
            if (auto drive = probe(name)) {
                found.push_back(std::move(*drive));
            }
        }
        return found;
    }

    // sysfs cannot tell a writer from a reader: every CD-ROM type device is offered.
    std::optional<ProbedDrive> probe(const std::string& blockName) const override {
        const auto device = m_blocks / blockName / "device";
        // Any other type, including the empty string from a missing file, rejects the device.
        if (sysfsAttribute(device / "type") != kScsiTypeCdrom) {
            return std::nullopt;
        }
        return ProbedDrive{blockName,
                           driveCaption(sysfsAttribute(device / "vendor"),
                                        sysfsAttribute(device / "model"), blockName),
                           true};
    }

private:
    std::filesystem::path m_blocks;
};

class UdevProbe final : public DriveProbe {
public:
    std::vector<ProbedDrive> drives() const override {
        std::vector<ProbedDrive> found;
        const UdevHandle context(udev_new());
        // If the udev context cannot be created, no enumerator is made and the list stays empty.
        const UdevEnumerateHandle scan(context ? udev_enumerate_new(context.get()) : nullptr);
        if (!scan) {
            return found;
        }
        udev_enumerate_add_match_subsystem(scan.get(), "block");
        udev_enumerate_add_match_property(scan.get(), "ID_CDROM", "1");
        udev_enumerate_scan_devices(scan.get());
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(scan.get())) {
            // Each listed syspath is opened as a device, and fromDevice drops a null result.
            const UdevDeviceHandle device(
                udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
            if (auto drive = fromDevice(device.get())) {
                found.push_back(std::move(*drive));
            }
        }
        return found;
    }

    std::optional<ProbedDrive> probe(const std::string& blockName) const override {
        const UdevHandle context(udev_new());
        const UdevDeviceHandle device(
            context ? udev_device_new_from_subsystem_sysname(context.get(), "block",
                                                             blockName.c_str())
                    : nullptr);
        return fromDevice(device.get());
    }

private:
    static std::optional<ProbedDrive> fromDevice(udev_device* device) {
        if (device == nullptr) {
            return std::nullopt;
        }
        // driveFromProperties checks ID_CDROM again, so probe by name rejects block devices that
        // are not optical.
        return driveFromProperties(udev_device_get_sysname(device), propertiesOf(device));
    }
};

}  // namespace

std::string driveCaption(std::string_view vendor, std::string_view model,
                         std::string_view blockName) {
    // ("V", "M", "sr0") gives "V M"; ("", "M", "sr0") gives "M"; ("", "", "sr0") gives "sr0".
    if (vendor.empty() && model.empty()) {
        return std::string(blockName);
    }
    if (vendor.empty() || model.empty()) {
        return std::string(vendor.empty() ? model : vendor);
    }
    return std::string(vendor) + " " + std::string(model);
}

std::optional<ProbedDrive> driveFromProperties(const std::string& blockName,
                                               const PropertyLookup& property) {
    if (property("ID_CDROM") != "1") {
        return std::nullopt;
    }
    // One flag equal to "1" is enough. A drive with ID_CDROM=1 and none of these flags is returned
    // with writable false.
    const bool writable = std::any_of(kWriteFlags.begin(), kWriteFlags.end(),
                                      [&](const char* flag) { return property(flag) == "1"; });
    return ProbedDrive{blockName,
                       driveCaption(udevText(property("ID_VENDOR")),
                                    udevText(property("ID_MODEL")), blockName),
                       writable};
}

std::unique_ptr<DriveProbe> makeDriveProbe(const SystemView& view) {
    // useUdev alone picks the backend, and UdevProbe ignores sysRoot.
    if (view.useUdev) {
        return std::make_unique<UdevProbe>();
    }
    return std::make_unique<SysfsProbe>(view.sysRoot);
}

}  // namespace lodestack::drives
