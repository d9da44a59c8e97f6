#pragma once
// XXH64, fed in pieces: fast enough (several GB/s) not to slow an image stream, and a
// published algorithm so a checksum can be recomputed by any xxhsum tool.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace lodestack::image {

class Xxh64 {
public:
    explicit Xxh64(std::uint64_t seed = 0) { reset(seed); }

    void reset(std::uint64_t seed = 0);
    void update(std::span<const std::byte> bytes);
    std::uint64_t digest() const;

private:
    std::array<std::uint64_t, 4> m_lanes{};
    std::array<std::byte, 32> m_pending{};
    std::size_t m_pendingSize = 0;
    std::uint64_t m_totalLength = 0;
    std::uint64_t m_seed = 0;
};

std::uint64_t xxh64(std::span<const std::byte> bytes, std::uint64_t seed = 0);

// xxh64 of each range of `rangeLength` bytes in a row (the last may be shorter), into
// `digests`, which holds one per range; many ranges at once where the processor can.
void xxh64Ranges(std::span<const std::byte> bytes, std::size_t rangeLength,
                 std::span<std::uint64_t> digests);

}  // namespace lodestack::image
