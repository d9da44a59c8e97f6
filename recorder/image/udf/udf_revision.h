#pragma once
// What changes from one UDF revision to the next, as far as a read-only disc is concerned.

#include <array>
#include <cstdint>
#include <string_view>

#include "recorder/image/image_stream.h"

namespace lodestack::image::udf {

struct RevisionTraits {
    UdfRevision revision;
    std::uint16_t number;             // BCD, as recorded: 0x0102 ...
    std::uint16_t minimumReadNumber;  // readers older than 2.60 can read a 2.60 read-only disc
    std::uint16_t descriptorVersion;  // 2 for ECMA-167 2nd edition volumes, 3 for the 3rd
    std::string_view nsrIdentifier;   // "NSR02" / "NSR03"
    bool extendedFileEntries;
    bool metadataPartition;
};

inline constexpr std::array<RevisionTraits, 5> kRevisionTraits{{
    {UdfRevision::R102, 0x0102, 0x0102, 2, "NSR02", false, false},
    {UdfRevision::R150, 0x0150, 0x0150, 2, "NSR02", false, false},
    {UdfRevision::R201, 0x0201, 0x0201, 3, "NSR03", true, false},
    {UdfRevision::R250, 0x0250, 0x0250, 3, "NSR03", true, true},
    {UdfRevision::R260, 0x0260, 0x0250, 3, "NSR03", true, true},
}};

constexpr const RevisionTraits& traitsOf(UdfRevision revision) {
    for (const RevisionTraits& traits : kRevisionTraits) {
        if (traits.revision == revision) {
            return traits;
        }
    }
    return kRevisionTraits[0];
}

}  // namespace lodestack::image::udf
