#include "recorder/image/xxhash64.h"

#include <bit>
#include <cstring>

namespace lodestack::image {
namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ULL;

std::uint64_t load64(const std::byte* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) {
        v = __builtin_bswap64(v);
    }
    return v;
}

std::uint32_t load32(const std::byte* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) {
        v = __builtin_bswap32(v);
    }
    return v;
}

std::uint64_t round(std::uint64_t acc, std::uint64_t input) {
    acc += input * kPrime2;
    return std::rotl(acc, 31) * kPrime1;
}

std::uint64_t mergeRound(std::uint64_t acc, std::uint64_t lane) {
    acc ^= round(0, lane);
    return acc * kPrime1 + kPrime4;
}

// The lanes live in registers for the whole run: through the member array every
// stripe would store and reload them, since the input bytes may alias anything.
const std::byte* consumeStripes(std::array<std::uint64_t, 4>& lanes, const std::byte* p,
                                std::size_t stripes) {
    std::uint64_t a = lanes[0], b = lanes[1], c = lanes[2], d = lanes[3];
    for (; stripes > 0; --stripes, p += 32) {
        a = round(a, load64(p));
        b = round(b, load64(p + 8));
        c = round(c, load64(p + 16));
        d = round(d, load64(p + 24));
    }
    lanes = {a, b, c, d};
    return p;
}

}  // namespace

void Xxh64::reset(std::uint64_t seed) {
    m_seed = seed;
    m_lanes = {seed + kPrime1 + kPrime2, seed + kPrime2, seed, seed - kPrime1};
    m_pendingSize = 0;
    m_totalLength = 0;
}

void Xxh64::update(std::span<const std::byte> bytes) {
    m_totalLength += bytes.size();
    const std::byte* p = bytes.data();
    std::size_t left = bytes.size();
    if (m_pendingSize > 0) {
        const std::size_t take = std::min(left, m_pending.size() - m_pendingSize);
        std::memcpy(m_pending.data() + m_pendingSize, p, take);
        m_pendingSize += take;
        p += take;
        left -= take;
        if (m_pendingSize < m_pending.size()) {
            return;
        }
        consumeStripes(m_lanes, m_pending.data(), 1);
        m_pendingSize = 0;
    }
    p = consumeStripes(m_lanes, p, left / 32);
    left %= 32;
    if (left > 0) {
        std::memcpy(m_pending.data(), p, left);
        m_pendingSize = left;
    }
}

std::uint64_t Xxh64::digest() const {
    std::uint64_t h;
    if (m_totalLength >= 32) {
        h = std::rotl(m_lanes[0], 1) + std::rotl(m_lanes[1], 7) + std::rotl(m_lanes[2], 12) +
            std::rotl(m_lanes[3], 18);
        for (std::uint64_t lane : m_lanes) {
            h = mergeRound(h, lane);
        }
    } else {
        h = m_seed + kPrime5;
    }
    h += m_totalLength;
    const std::byte* p = m_pending.data();
    std::size_t left = m_pendingSize;
    for (; left >= 8; p += 8, left -= 8) {
        h = std::rotl(h ^ round(0, load64(p)), 27) * kPrime1 + kPrime4;
    }
    if (left >= 4) {
        h = std::rotl(h ^ (std::uint64_t{load32(p)} * kPrime1), 23) * kPrime2 + kPrime3;
        p += 4;
        left -= 4;
    }
    for (; left > 0; ++p, --left) {
        h = std::rotl(h ^ (std::to_integer<std::uint64_t>(*p) * kPrime5), 11) * kPrime1;
    }
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}

std::uint64_t xxh64(std::span<const std::byte> bytes, std::uint64_t seed) {
    Xxh64 state(seed);
    state.update(bytes);
    return state.digest();
}

}  // namespace lodestack::image
