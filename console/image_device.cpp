/*
 * Parses image-device arguments and wraps the system's drive operations so image devices pass for
 * drives. "images:" names a folder and "image:" a single file. findImageDevice makes the path
 * absolute and normalized and checks that it exists with the right type. ImageAwareDriveOps
 * answers for image devices itself and forwards every other id to the system's drives.
 */
#include "console/image_device.h"

namespace lodestack::console {

namespace {

namespace stdfs = std::filesystem;

Error badDevice(const std::string& device, const std::string& why) {
    return makeError("--device: " + device + ": " + why, 2);
}

}  // namespace

bool isImageFolder(std::string_view device) {
    return device.starts_with(kImagesPrefix);
}

bool isImageDevice(std::string_view device) {
    return isImageFolder(device) || device.starts_with(kImagePrefix);
}

stdfs::path imageDevicePath(std::string_view device) {
    // Example: "images:/data/img" gives /data/img; "image:a.iso" gives a.iso, still relative at
    // this point.
    const std::size_t prefix = isImageFolder(device) ? kImagesPrefix.size() : kImagePrefix.size();
    return stdfs::path(std::string(device.substr(prefix)));
}

Result<corvath::DeviceRecord> findImageDevice(const std::string& device) {
    const stdfs::path given = imageDevicePath(device);
    if (given.empty()) {
        return badDevice(device, "the path is missing");
    }
    std::error_code ec;
    // A failing absolute() leaves ec set, which the check below reports as a missing folder or
    // file.
    stdfs::path path = stdfs::absolute(given, ec).lexically_normal();
    if (!path.has_filename()) {
        path = path.parent_path();  // "FOLDER/" names FOLDER
    }
    const bool folder = isImageFolder(device);
    // is_directory and is_regular_file follow symlinks, so a link to a folder or file passes.
    if (ec || (folder ? !stdfs::is_directory(path, ec) : !stdfs::is_regular_file(path, ec))) {
        return badDevice(device, folder ? "no such folder" : "no such image file");
    }
    // Paths on a disc are "<device>:/<path>": a device path holding ":/" would be cut there.
    if (path.string().find(":/") != std::string::npos) {
        return badDevice(device, "a path holding \":/\" cannot name an image device");
    }
    auto record = std::make_shared<corvath::TDeviceInfo>();
    const std::string text = path.string();
    // The drive keeps its prefix, e.g. "image:/data/a.iso", so isImageDevice still recognizes it
    // in later calls.
    record->drive = std::string(folder ? kImagesPrefix : kImagePrefix) + text;
    record->name = folder ? "image files" : "image file";
    return record;
}

bool ImageAwareDriveOps::isOpticalDrive(std::string_view deviceId) {
    return isImageDevice(deviceId) || m_system.isOpticalDrive(deviceId);
}

bool ImageAwareDriveOps::mediumPresent(std::string_view deviceId) {
    return isImageDevice(deviceId) || m_system.mediumPresent(deviceId);
}

Result<void> ImageAwareDriveOps::openTray(std::string_view deviceId) {
    return isImageDevice(deviceId) ? Result<void>{} : m_system.openTray(deviceId);
}

Result<void> ImageAwareDriveOps::closeTray(std::string_view deviceId) {
    return isImageDevice(deviceId) ? Result<void>{} : m_system.closeTray(deviceId);
}

Result<std::unique_ptr<drives::MediumLock>> ImageAwareDriveOps::lockMedium(
    std::string_view deviceId) {
    if (isImageDevice(deviceId)) {
        // An empty lock object stands for a medium that needs no locking.
        return std::make_unique<drives::MediumLock>();
    }
    return m_system.lockMedium(deviceId);
}

}  // namespace lodestack::console
