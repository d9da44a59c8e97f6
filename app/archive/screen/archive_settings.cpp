/*
 * capacityMb indexes spaceMb by the disc type's enum value, and discSizeBytes multiplies the
 * current capacity by kMegabyteBytes.
 */
#include "app/archive/screen/archive_settings.h"

#include "app/core/language/numbers.h"

namespace lodestack::corvath {

std::int64_t ArchiveSettings::capacityMb(DiscType type) const {
    return current().burn.spaceMb[static_cast<std::size_t>(type)];
}

std::uint64_t ArchiveSettings::discSizeBytes() const {
    return static_cast<std::uint64_t>(currentCapacityMb()) * kMegabyteBytes;
}

}  // namespace lodestack::corvath
