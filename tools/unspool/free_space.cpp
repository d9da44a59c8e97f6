/*
 * Measures free space by climbing from the named folder to its nearest existing ancestor, so
 * /data/new/job asks /data when only that exists, and then multiplying statvfs's available blocks
 * by the fragment size.
 */
#include "tools/unspool/free_space.h"

#include <sys/statvfs.h>

#include <filesystem>

namespace lodestack::unspool {

std::uint64_t StatvfsFreeSpace::freeBytes(const std::string& folder) {
    std::filesystem::path place(folder);
    std::error_code error;
    while (!std::filesystem::exists(place, error) && place.has_relative_path()) {
        place = place.parent_path();
    }
    struct statvfs info {};
    if (::statvfs(place.c_str(), &info) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace lodestack::unspool
