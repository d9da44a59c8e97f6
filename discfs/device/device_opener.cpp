#include "discfs/device/device_opener.h"

#include <cerrno>

#include "discfs/device/read_faults.h"
#include "platform/fs/folders.h"

namespace lodestack::discfs {
namespace {

constexpr std::string_view kDrivesFolder = "Drives";
constexpr std::string_view kDiscImage = "disc.img";

bool isSimDeviceId(std::string_view deviceId) {
    return deviceId.starts_with(kSimDevicePrefix);
}

}  // namespace

Result<std::filesystem::path> simDriveFolder(std::string_view deviceId) {
    if (!isSimDeviceId(deviceId)) {
        return makeError(std::string(deviceId) + " is not a virtual drive", EINVAL);
    }
    const std::string_view name = deviceId.substr(kSimDevicePrefix.size());
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return makeError("invalid virtual drive name in " + std::string(deviceId), EINVAL);
    }
    return fs::dataFolder() / kDrivesFolder / std::filesystem::path(std::string(name));
}

Result<std::shared_ptr<BlockDevice>> openDevice(std::string_view deviceId) {
    const std::string name(deviceId);
    if (isSimDeviceId(deviceId)) {
        auto folder = simDriveFolder(deviceId);
        if (!folder) {
            return folder.error();
        }
        auto image = openBlockFile(*folder / kDiscImage, name);
        if (!image) {
            return image.error();
        }
        return withReadFaults(std::move(*image), loadSimReadFaults(*folder));
    }
    if (deviceId.starts_with("/")) {
        return openBlockFile(std::filesystem::path(name), name);
    }
    return makeError("unknown device id: " + name, EINVAL);
}

}  // namespace lodestack::discfs
