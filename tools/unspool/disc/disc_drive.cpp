#include "tools/unspool/disc/disc_drive.h"

#include "discfs/device/device_opener.h"

namespace lodestack::unspool {

std::unique_ptr<DiscDrive> openDiscDrive(std::string_view deviceId) {
    if (deviceId.starts_with(discfs::kSimDevicePrefix)) {
        return openSimDiscDrive(deviceId);
    }
    return openRealDiscDrive(deviceId);
}

}  // namespace lodestack::unspool
