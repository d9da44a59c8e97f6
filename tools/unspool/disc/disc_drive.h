#pragma once
// The drive unspool reads from, as a small port: whether a medium is in it, its
// disc's file system, and holding the medium in while files are copied. The
// system's drives (platform/drives: real and virtual) stand behind it; tests may
// put anything there.

#include <memory>
#include <string>
#include <string_view>

#include "discfs/disc_file_system.h"
#include "platform/result.h"

namespace lodestack::unspool {

class DiscDrive {
public:
    virtual ~DiscDrive() = default;
    virtual bool mediumPresent() = 0;
    virtual Result<std::unique_ptr<discfs::DiscFileSystem>> openDisc() = 0;
    // Attempted only; a drive that cannot lock copies all the same.
    virtual void lockMedium(bool locked) = 0;
};

// The drive named by a device id ("/dev/srN" or "sim:<name>"), or an image file named
// by its absolute path, which stands in for a drive holding that disc; null when the
// id names neither.
std::unique_ptr<DiscDrive> openDiscDrive(std::string_view deviceId);

}  // namespace lodestack::unspool
