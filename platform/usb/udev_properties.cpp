/*
 * Names a block device as an optical drive, "vendor model", or gives nullopt when it is not one.
 * The udev database is used only when the root is the real /sys and /run/udev exists. Otherwise,
 * and when no udev context can be made, the SCSI type, vendor and model files under the device's
 * sysfs folder are read instead. Both ways join vendor and model with one space, dropping
 * whichever part is empty.
 */
#include "platform/usb/udev_properties.h"

#include <libudev.h>

#include <algorithm>
#include <memory>

#include "platform/usb/sysfs_text.h"

namespace lodestack::usb {

namespace {

constexpr const char* kScsiTypeCdrom = "5";

std::string joinName(const std::string& vendor, const std::string& model) {
    if (vendor.empty()) {
        return model;
    }
    return model.empty() ? vendor : vendor + " " + model;
}

std::string property(udev_device* device, const char* name) {
    const char* value = udev_device_get_property_value(device, name);
    std::string text = value ? value : "";
    // Every underscore becomes a space, so "DVDRAM_X" reads "DVDRAM X".
    std::replace(text.begin(), text.end(), '_', ' ');  // udev's encoding of blanks
    return text;
}

}  // namespace

UdevProperties::UdevProperties(std::filesystem::path sysRoot) : m_sysRoot(std::move(sysRoot)) {
    std::error_code ec;
    m_useUdev = m_sysRoot == "/sys" && std::filesystem::is_directory("/run/udev", ec);
}

std::optional<std::string> UdevProperties::opticalDrive(const std::string& blockName) const {
    return m_useUdev ? fromUdev(blockName) : fromSysfs(blockName);
}

std::optional<std::string> UdevProperties::fromUdev(const std::string& blockName) const {
    std::unique_ptr<udev, decltype(&udev_unref)> context(udev_new(), udev_unref);
    if (!context) {
        return fromSysfs(blockName);
    }
    std::unique_ptr<udev_device, decltype(&udev_device_unref)> device(
        udev_device_new_from_subsystem_sysname(context.get(), "block", blockName.c_str()),
        udev_device_unref);
    // A block name udev doesn't know gives nullopt without trying sysfs.
    if (!device) {
        return std::nullopt;
    }
    const char* cdrom = udev_device_get_property_value(device.get(), "ID_CDROM");
    // ID_CDROM must be exactly "1"; an absent key or any other value means not an optical drive.
    if (cdrom == nullptr || std::string_view(cdrom) != "1") {
        return std::nullopt;
    }
    return joinName(property(device.get(), "ID_VENDOR"), property(device.get(), "ID_MODEL"));
}

std::optional<std::string> UdevProperties::fromSysfs(const std::string& blockName) const {
    const auto device = m_sysRoot / "class/block" / blockName / "device";
    if (sysfsAttribute(device / "type") != kScsiTypeCdrom) {
        return std::nullopt;
    }
    return joinName(sysfsAttribute(device / "vendor"), sysfsAttribute(device / "model"));
}

}  // namespace lodestack::usb
