#pragma once
// Checksums of fixed block ranges, taken while an image streams, so a written disc is
// verified by reading it back without touching the sources again.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/result.h"
#include "recorder/image/image_stream.h"
#include "recorder/image/xxhash64.h"

namespace lodestack::image {

// 32 blocks = 64 KiB: one BD ECC cluster and the reader's usual request, and small
// enough (8 bytes per 64 KiB) to keep in memory for a whole BD XL.
inline constexpr std::uint64_t kDefaultBlocksPerRange = 32;

// The checksum of one range of bytes exactly as read back from the disc.
std::uint64_t checksumRange(std::span<const std::byte> bytes);

// Passes an image through unchanged and records checksums() of every range.
class ChecksummedStream : public ImageStream {
public:
    explicit ChecksummedStream(std::unique_ptr<ImageStream> inner,
                               std::uint64_t blocksPerRange = kDefaultBlocksPerRange);

    std::uint64_t size() const override;
    Result<std::size_t> read(std::span<std::byte> out) override;

    // Complete once read() has returned 0.
    const BlockChecksums& checksums() const { return m_checksums; }

private:
    void absorb(std::span<const std::byte> bytes);
    std::span<const std::byte> absorbWholeRanges(std::span<const std::byte> bytes);

    std::unique_ptr<ImageStream> m_inner;
    BlockChecksums m_checksums;
    std::uint64_t m_rangeBytes = 0;
    std::uint64_t m_filledInRange = 0;
    Xxh64 m_current;
};

// Compares read-back bytes with recorded checksums. Feed the disc's bytes from the
// image's first block in pieces of any size; the first range that differs is an error
// naming its block numbers (relative to the image start).
class ChecksumVerifier {
public:
    explicit ChecksumVerifier(const BlockChecksums& expected);

    Result<void> feed(std::span<const std::byte> bytes);
    // Fails when fewer bytes were fed than the image holds.
    Result<void> finish();

    // Checks a piece read back at `start` bytes from the image start without feed()'s
    // order, so several threads may check different pieces at once. The piece starts on a
    // range boundary; a range it ends inside counts as the disc ending there.
    Result<void> checkPiece(std::uint64_t start, std::span<const std::byte> bytes) const;
    // Fails when fewer bytes were read back than the image holds.
    Result<void> checkLength(std::uint64_t bytesReadBack) const;
    std::uint64_t rangeBytes() const { return m_expected.blocksPerRange * kBlockSize; }

private:
    Result<void> closeRange();
    Result<void> compareRange(std::size_t index, std::uint64_t digest,
                              std::uint64_t bytesInRange) const;

    const BlockChecksums& m_expected;
    std::uint64_t m_bytesDone = 0;
    std::uint64_t m_filledInRange = 0;
    std::size_t m_rangeIndex = 0;
    Xxh64 m_current;
};

// Bytes in range `index` of an image checksummed by `checksums`.
std::uint64_t rangeLength(const BlockChecksums& checksums, std::size_t index);

}  // namespace lodestack::image
