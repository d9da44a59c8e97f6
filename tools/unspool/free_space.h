#pragma once
// How much room the destination has, as a port so that a full disk can be shown
// without filling one.

#include <cstdint>
#include <string>

namespace lodestack::unspool {

class FreeSpace {
public:
    virtual ~FreeSpace() = default;
    // Free bytes for an unprivileged writer on the file system that would hold the
    // folder; 0 when it cannot be told.
    virtual std::uint64_t freeBytes(const std::string& folder) = 0;
};

// Asks the nearest existing folder on the way to the one named.
class StatvfsFreeSpace : public FreeSpace {
public:
    std::uint64_t freeBytes(const std::string& folder) override;
};

}  // namespace lodestack::unspool
