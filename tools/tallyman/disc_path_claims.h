#pragma once
// The paths on one disc as the disc stores them, each with the source that took it.
// A disc of a million files keeps a hash and the tree node per path, not two strings:
// the strings are rebuilt from the tree only when two hashes meet, so every answer
// stays exact.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/tallyman/source_tree.h"

namespace lodestack::tallyman {

class DiscPathClaims {
public:
    // Claims the stored path of a file placed under its own name, its folders' names
    // before it. When the path is taken, returns the source that took it.
    std::optional<std::string> claimOwnName(const DirFileInfo& file, std::string_view storedPath);
    // Claims a stored path for another source (a copy name, a segment); a path taken
    // already keeps its first source.
    void claim(std::string_view storedPath, std::string_view source);
    bool contains(std::string_view storedPath) const;
    void clear();

private:
    struct Claim {
        const DirFileInfo* file = nullptr;  // set when the file took its own name
        std::size_t named = 0;              // else its index in m_named
    };
    // Open addressing over flat slots of 8 bytes: no allocation per path, and a table
    // small enough that a probe seldom misses the cache twice.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t claim = kEmpty;  // index in m_claims
    };
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
    struct NamedClaim {
        std::string storedPath;
        std::string source;
    };

    // The claim that holds the path; nullptr after giving the path to this claim.
    const Claim* findOrClaim(std::string_view storedPath, const Claim& claim);
    std::size_t slotOf(std::string_view storedPath, std::uint32_t hash) const;
    void grow();
    std::string storedPathOf(const Claim& claim) const;
    std::string sourceOf(const Claim& claim) const;

    std::vector<Slot> m_slots;  // a power of two in size, at most half full
    std::vector<Claim> m_claims;
    std::vector<NamedClaim> m_named;
};

}  // namespace lodestack::tallyman
