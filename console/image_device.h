#pragma once
// Image files as a device: "images:FOLDER" stands in for a hand-fed drive whose
// every disc is an image file in FOLDER, "image:FILE" for a drive holding one
// image. The job drivers see a hand-fed drive without a tray; its disc prompts
// are answered by the next image (image_discs.h) instead of a person.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/devices/device_info.h"
#include "platform/drives/drive_ops.h"
#include "platform/result.h"

namespace lodestack::console {

inline constexpr std::string_view kImagesPrefix = "images:";
inline constexpr std::string_view kImagePrefix = "image:";

bool isImageDevice(std::string_view device);
bool isImageFolder(std::string_view device);

// The folder (images:) or the file (image:) of an image device.
std::filesystem::path imageDevicePath(std::string_view device);

// The device record, with the path made absolute; an error names the argument
// (code 2). The folder or the file must exist.
Result<corvath::DeviceRecord> findImageDevice(const std::string& device);

// The system's drives with image devices beside them: an image device always holds
// its disc, has no tray to open and nothing to lock.
class ImageAwareDriveOps final : public drives::DriveOps {
public:
    explicit ImageAwareDriveOps(drives::DriveOps& system) : m_system(system) {}

    std::vector<drives::OpticalDrive> list() override { return m_system.list(); }
    bool isOpticalDrive(std::string_view deviceId) override;
    bool mediumPresent(std::string_view deviceId) override;
    Result<void> openTray(std::string_view deviceId) override;
    Result<void> closeTray(std::string_view deviceId) override;
    Result<std::unique_ptr<drives::MediumLock>> lockMedium(std::string_view deviceId) override;

private:
    drives::DriveOps& m_system;
};

}  // namespace lodestack::console
