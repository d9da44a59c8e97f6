/*
 * Keeps the stored paths claimed on one disc in an open-addressing hash table. findOrClaim grows
 * the table, finds the path's slot through slotOf, and either returns the claim already there or
 * appends a new one. A claim holds either a tree node, whose path and source are rebuilt by
 * walking its parents, or an index into m_named.
 */
#include "tools/tallyman/disc_path_claims.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "platform/text/text.h"

namespace lodestack::tallyman {
namespace {

std::uint32_t hashOf(std::string_view storedPath) {
    const std::uint64_t hash = std::hash<std::string_view>{}(storedPath);
    // Folds the 64-bit hash into 32 bits so that a slot stays 8 bytes, mixing in the upper half's
    // bits.
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

// The file's path below the disc root: its folders' names and its own, raw bytes.
// Its source is the same path below "/".
std::string treePath(const DirFileInfo& file) {
    // The chain is collected leaf first while following parent links, then joined from the root
    // end.
    std::vector<const DirFileInfo*> chain;
    for (const DirFileInfo* node = &file; node != nullptr; node = node->parent) {
        chain.push_back(node);
    }
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) {
            path += '/';
        }
        path += (*it)->name;
    }
    return path;
}

}  // namespace

std::optional<std::string> DiscPathClaims::claimOwnName(const DirFileInfo& file,
                                                        std::string_view storedPath) {
    if (const Claim* taken = findOrClaim(storedPath, Claim{&file, 0})) {
        return sourceOf(*taken);
    }
    return std::nullopt;
}

void DiscPathClaims::claim(std::string_view storedPath, std::string_view source) {
    // The new claim's index is the position its NamedClaim would take, so the NamedClaim is
    // appended only when the path was free.
    if (findOrClaim(storedPath, Claim{nullptr, m_named.size()}) == nullptr) {
        m_named.push_back({std::string(storedPath), std::string(source)});
    }
}

bool DiscPathClaims::contains(std::string_view storedPath) const {
    // slotOf needs at least one slot to form its mask and to end its probe, so an empty table
    // answers here.
    if (m_slots.empty()) {
        return false;
    }
    const std::size_t at = slotOf(storedPath, hashOf(storedPath));
    return m_slots[at].claim != kEmpty;
}

void DiscPathClaims::clear() {
    m_slots.clear();
    m_claims.clear();
    m_named.clear();
}

const DiscPathClaims::Claim* DiscPathClaims::findOrClaim(std::string_view storedPath,
                                                         const Claim& claim) {
    // Grows before inserting so the table stays at most half full. The first call grows 0 slots to
    // 64. With 64 slots, the 32nd claim still fits (2 × 32 = 64), and the 33rd doubles the table
    // to 128.
    if (2 * (m_claims.size() + 1) > m_slots.size()) {
        grow();
    }
    const std::uint32_t hash = hashOf(storedPath);
    Slot& slot = m_slots[slotOf(storedPath, hash)];
    if (slot.claim != kEmpty) {
        return &m_claims[slot.claim];
    }
    slot = {hash, static_cast<std::uint32_t>(m_claims.size())};
    m_claims.push_back(claim);
    return nullptr;
}

// The slot holding the path, or the empty slot where it would go.
std::size_t DiscPathClaims::slotOf(std::string_view storedPath, std::uint32_t hash) const {
    const std::size_t mask = m_slots.size() - 1;
    // Linear probing from the hash's low bits; the half-full rule guarantees that an empty slot
    // ends the loop.
    std::size_t at = hash & mask;
    for (; m_slots[at].claim != kEmpty; at = (at + 1) & mask) {
        // Equal hashes are rare but not proof: the path is rebuilt and compared.
        if (m_slots[at].hash == hash && storedPathOf(m_claims[m_slots[at].claim]) == storedPath) {
            break;
        }
    }
    return at;
}

void DiscPathClaims::grow() {
    std::vector<Slot> old =
        std::exchange(m_slots, std::vector<Slot>(std::max<std::size_t>(64, 2 * m_slots.size())));
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.claim == kEmpty) {
            continue;
        }
        // Rehashing reuses each stored hash, so no path is rebuilt. No path repeats in the old
        // table, so the first empty slot is the right one.
        std::size_t at = slot.hash & mask;
        while (m_slots[at].claim != kEmpty) {
            at = (at + 1) & mask;
        }
        m_slots[at] = slot;
    }
}

std::string DiscPathClaims::storedPathOf(const Claim& claim) const {
    return claim.file != nullptr ? text::escapeInvalidUtf8(treePath(*claim.file))
                                 : m_named[claim.named].storedPath;
}

std::string DiscPathClaims::sourceOf(const Claim& claim) const {
    return claim.file != nullptr ? "/" + treePath(*claim.file) : m_named[claim.named].source;
}

}  // namespace lodestack::tallyman
