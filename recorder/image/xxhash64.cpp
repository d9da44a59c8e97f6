/*
 * Computes XXH64 both incrementally and over many equal ranges at once. Xxh64 keeps four 64-bit
 * lanes, and each lane takes one 8-byte word of every 32-byte stripe through round(). Bytes short
 * of a full stripe wait in m_pending until a later update() completes it. digest() folds the
 * lanes, the total length and the pending tail through finishDigest without changing any state, so
 * updates may continue after it. xxh64Ranges hashes fixed-length ranges sixteen at a time with
 * AVX-512 where the processor has it, and the rest one at a time. Both paths end in the same
 * finishDigest, so they give equal digests.
 */
#include "recorder/image/xxhash64.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lodestack::image {
namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ULL;

// Words are read little-endian whatever the host order, and memcpy allows unaligned input.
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

// One lane step; mergeRound reuses it with a zero accumulator to fold each lane into the final
// hash.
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

std::array<std::uint64_t, 4> initialLanes(std::uint64_t seed) {
    // The arithmetic wraps modulo 2^64, so with seed 0 the last lane starts at the two's
    // complement of kPrime1.
    return {seed + kPrime1 + kPrime2, seed + kPrime2, seed, seed - kPrime1};
}

// The digest from the lanes after the last whole stripe and the fewer than 32 bytes after it.
std::uint64_t finishDigest(const std::array<std::uint64_t, 4>& lanes, std::uint64_t seed,
                           std::uint64_t totalLength, const std::byte* tail, std::size_t left) {
    std::uint64_t h;
    // Inputs under 32 bytes never filled a stripe, so their lanes are unused and the hash starts
    // from the seed alone.
    if (totalLength >= 32) {
        h = std::rotl(lanes[0], 1) + std::rotl(lanes[1], 7) + std::rotl(lanes[2], 12) +
            std::rotl(lanes[3], 18);
        for (std::uint64_t lane : lanes) {
            h = mergeRound(h, lane);
        }
    } else {
        h = seed + kPrime5;
    }
    h += totalLength;
    const std::byte* p = tail;
    // The tail is consumed in 8-byte, then 4-byte, then single-byte steps: 13 leftover bytes take
    // one step of each size.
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
    // The final mixing spreads every input bit across the whole digest.
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}

#if defined(__x86_64__)
// One range's four lanes form a chain of dependent multiplies that leaves the multiplier
// idle most of the time; sixteen ranges side by side, two to a 512-bit register, keep it
// busy: about two and a half times the speed of one range at a time.
constexpr std::size_t kWideRanges = 16;

bool hasWideMultiply() {
    // A function-local static, so the processor query runs once and its initialisation is
    // thread-safe.
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
    return has;
}

// GCC 12 takes the intrinsics' deliberately undefined lanes for uninitialized ones
// (clang has no such warning and rejects the name).
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx512f,avx512dq"))) void hashSixteenRanges(const std::byte* first,
                                                                   std::size_t rangeLength,
                                                                   std::uint64_t* digests) {
    // Eight registers each hold two ranges' four lanes: range 2i in the low 256 bits and range
    // 2i+1 in the high.
    constexpr std::size_t kPairs = kWideRanges / 2;
    const __m512i prime1 = _mm512_set1_epi64(static_cast<long long>(kPrime1));
    const __m512i prime2 = _mm512_set1_epi64(static_cast<long long>(kPrime2));
    const auto start = initialLanes(0);
    __m512i acc[kPairs];
    for (__m512i& pair : acc) {
        // Both halves start from the seed-0 lanes, matching the default seed that xxh64Ranges'
        // scalar path uses.
        pair = _mm512_loadu_si512(std::array{start, start}.data());
    }
    const std::size_t stripes = rangeLength / 32;
    for (std::size_t stripe = 0; stripe < stripes; ++stripe) {
        const std::byte* p = first + stripe * 32;
#pragma GCC unroll 8  // so the accumulators stay in registers
        // p steps by two ranges, so pair i reads ranges 2i and 2i+1 at the same stripe offset.
        for (std::size_t i = 0; i < kPairs; ++i, p += 2 * rangeLength) {
            const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            const __m256i high =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + rangeLength));
            const __m512i input = _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
            // The same step as round(): add the input times kPrime2, rotate left by 31, then
            // multiply by kPrime1, on eight lanes at once.
            acc[i] = _mm512_add_epi64(acc[i], _mm512_mullo_epi64(input, prime2));
            acc[i] = _mm512_mullo_epi64(_mm512_rol_epi64(acc[i], 31), prime1);
        }
    }
    std::array<std::array<std::uint64_t, 4>, kWideRanges> lanes;
    for (std::size_t i = 0; i < kPairs; ++i) {
        _mm512_storeu_si512(lanes[2 * i].data(), acc[i]);  // the pair's lanes lie side by side
    }
    for (std::size_t r = 0; r < kWideRanges; ++r) {
        // Each range's tail starts after its whole stripes. For rangeLength 100 that is 3 stripes,
        // with the tail at offset 96 and 4 bytes left.
        digests[r] = finishDigest(lanes[r], 0, rangeLength, first + r * rangeLength + stripes * 32,
                                  rangeLength % 32);
    }
}
#pragma GCC diagnostic pop
#endif

}  // namespace

void Xxh64::reset(std::uint64_t seed) {
    // The only initialisation: the constructor calls it too, and it also drops any pending bytes
    // and the length.
    m_seed = seed;
    m_lanes = initialLanes(seed);
    m_pendingSize = 0;
    m_totalLength = 0;
}

void Xxh64::update(std::span<const std::byte> bytes) {
    m_totalLength += bytes.size();
    const std::byte* p = bytes.data();
    std::size_t left = bytes.size();
    // A partly filled stripe is completed first. If the new bytes still fall short, everything
    // stays buffered: 20 pending plus 5 new gives 25 and a return.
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
    // Whole stripes are hashed straight from the caller's bytes, and the remainder goes into the
    // now-empty pending buffer. Example: 20 pending plus 50 new takes 12 to finish a stripe,
    // hashes one more stripe, and leaves 6 pending.
    p = consumeStripes(m_lanes, p, left / 32);
    left %= 32;
    if (left > 0) {
        std::memcpy(m_pending.data(), p, left);
        m_pendingSize = left;
    }
}

std::uint64_t Xxh64::digest() const {
    // Being const, digest() leaves the stream open for further updates.
    return finishDigest(m_lanes, m_seed, m_totalLength, m_pending.data(), m_pendingSize);
}

std::uint64_t xxh64(std::span<const std::byte> bytes, std::uint64_t seed) {
    Xxh64 state(seed);
    state.update(bytes);
    return state.digest();
}

void xxh64Ranges(std::span<const std::byte> bytes, std::size_t rangeLength,
                 std::span<std::uint64_t> digests) {
    // A zero range length writes no digests; the loops below would otherwise never advance through
    // the bytes.
    if (rangeLength == 0) {
        return;
    }
    std::size_t index = 0;
#if defined(__x86_64__)
    // Ranges shorter than a stripe have no stripe work to share, so they take the scalar loop.
    if (rangeLength >= 32 && hasWideMultiply()) {
        // Only groups of sixteen full-length ranges go wide. With 70 full ranges, 64 are hashed
        // here and 6 by the loop below.
        for (; (index + kWideRanges) * rangeLength <= bytes.size(); index += kWideRanges) {
            hashSixteenRanges(bytes.data() + index * rangeLength, rangeLength,
                              digests.data() + index);
        }
    }
#endif
    // The scalar loop picks up at index, and the last range may be shorter. With 10000 bytes and
    // rangeLength 4096, the ranges are 4096, 4096 and 1808 bytes, so digests needs three entries.
    for (; index * rangeLength < bytes.size(); ++index) {
        const std::size_t at = index * rangeLength;
        digests[index] = xxh64(bytes.subspan(at, std::min(rangeLength, bytes.size() - at)));
    }
}

}  // namespace lodestack::image
