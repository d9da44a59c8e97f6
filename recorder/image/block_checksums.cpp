/*
 * Records an xxh64 digest for each fixed-size range of an image as ChecksummedStream passes it on,
 * then checks bytes read back against those digests, either in order through
 * ChecksumVerifier::feed and finish or piece by piece through checkPiece. Both sides cut ranges by
 * the rangeLength rule, so a short last range is hashed over just its own bytes.
 */
#include "recorder/image/block_checksums.h"

#include <algorithm>
#include <string>
#include <vector>

namespace lodestack::image {

std::uint64_t checksumRange(std::span<const std::byte> bytes) {
    return xxh64(bytes);
}

// Ranges are counted from the image start; with 65536-byte ranges and 150000 total bytes, range 2
// starts at 131072 and holds 18928 bytes, and range 3 or any later one holds 0.
std::uint64_t rangeLength(const BlockChecksums& checksums, std::size_t index) {
    const std::uint64_t rangeBytes = checksums.blocksPerRange * kBlockSize;
    const std::uint64_t start = index * rangeBytes;
    if (start >= checksums.totalBytes) {
        return 0;
    }
    return std::min(rangeBytes, checksums.totalBytes - start);
}

// A blocksPerRange of 0 is raised to 1, so m_rangeBytes is never 0 for the divisions here and in
// absorb.
ChecksummedStream::ChecksummedStream(std::unique_ptr<ImageStream> inner,
                                     std::uint64_t blocksPerRange)
    : m_inner(std::move(inner)),
      m_rangeBytes(std::max<std::uint64_t>(blocksPerRange, 1) * kBlockSize) {
    m_checksums.blocksPerRange = m_rangeBytes / kBlockSize;
    m_checksums.totalBytes = m_inner->size();
    m_checksums.ranges.reserve((m_checksums.totalBytes + m_rangeBytes - 1) / m_rangeBytes);
}

std::uint64_t ChecksummedStream::size() const {
    return m_inner->size();
}

Result<std::size_t> ChecksummedStream::read(std::span<std::byte> out) {
    auto got = m_inner->read(out);
    if (!got) {
        return got;
    }
    // Errors from the inner stream pass back without hashing anything. A read of 0 is the end: a
    // partly filled last range is closed there, and later reads of 0 add nothing since
    // m_filledInRange is then 0.
    if (*got > 0) {
        absorb(out.first(*got));
    } else if (m_filledInRange > 0) {
        m_checksums.ranges.push_back(m_current.digest());
        m_current.reset();
        m_filledInRange = 0;
    }
    return got;
}

void ChecksummedStream::absorb(std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        // The batch path is taken only at a range boundary with at least one whole range in hand;
        // otherwise bytes top up the open range until it reaches its boundary.
        if (m_filledInRange == 0 && bytes.size() >= m_rangeBytes) {
            bytes = absorbWholeRanges(bytes);
            continue;
        }
        const std::size_t take =
            std::min<std::uint64_t>(bytes.size(), m_rangeBytes - m_filledInRange);
        m_current.update(bytes.first(take));
        m_filledInRange += take;
        bytes = bytes.subspan(take);
        if (m_filledInRange == m_rangeBytes) {
            m_checksums.ranges.push_back(m_current.digest());
            m_current.reset();
            m_filledInRange = 0;
        }
    }
}

// Whole ranges are hashed many at a time; returns what is left after them.
std::span<const std::byte> ChecksummedStream::absorbWholeRanges(std::span<const std::byte> bytes) {
    const std::size_t count = bytes.size() / m_rangeBytes;
    auto& ranges = m_checksums.ranges;
    // ranges grows first so xxh64Ranges writes the new digests straight into its last count slots,
    // in range order.
    ranges.resize(ranges.size() + count);
    xxh64Ranges(bytes.first(count * m_rangeBytes), m_rangeBytes, std::span(ranges).last(count));
    return bytes.subspan(count * m_rangeBytes);
}

ChecksumVerifier::ChecksumVerifier(const BlockChecksums& expected) : m_expected(expected) {}

Result<void> ChecksumVerifier::feed(std::span<const std::byte> bytes) {
    // Overlong input is refused before any byte is hashed, so each loop step below lies in a range
    // whose rangeLength is above 0.
    if (m_bytesDone + bytes.size() > m_expected.totalBytes) {
        return makeError("more bytes read back than the image holds");
    }
    while (!bytes.empty()) {
        const std::uint64_t wanted = rangeLength(m_expected, m_rangeIndex) - m_filledInRange;
        const std::size_t take = std::min<std::uint64_t>(bytes.size(), wanted);
        m_current.update(bytes.first(take));
        m_filledInRange += take;
        m_bytesDone += take;
        bytes = bytes.subspan(take);
        if (m_filledInRange == rangeLength(m_expected, m_rangeIndex)) {
            if (auto closed = closeRange(); !closed) {
                return closed;
            }
        }
    }
    return {};
}

Result<void> ChecksumVerifier::closeRange() {
    auto compared = compareRange(m_rangeIndex, m_current.digest(), m_filledInRange);
    // State resets and the index advances before the result returns, so after a mismatch the
    // verifier stands at the next range.
    m_current.reset();
    m_filledInRange = 0;
    ++m_rangeIndex;
    return compared;
}

Result<void> ChecksumVerifier::compareRange(std::size_t index, std::uint64_t digest,
                                            std::uint64_t bytesInRange) const {
    const bool known = index < m_expected.ranges.size();
    if (known && digest == m_expected.ranges[index]) {
        return {};
    }
    // With 32 blocks per range, a full range 2 is reported as blocks 64-95; a short last range
    // names only the blocks it reaches.
    const std::uint64_t firstBlock = index * m_expected.blocksPerRange;
    const std::uint64_t lastBlock = firstBlock + (bytesInRange + kBlockSize - 1) / kBlockSize - 1;
    return makeError("blocks " + std::to_string(firstBlock) + "-" + std::to_string(lastBlock) +
                     (known ? " differ from what was written" : " have no recorded checksum"));
}

Result<void> ChecksumVerifier::finish() {
    // Excess bytes were already refused in feed, so only a short read-back is left to catch.
    return checkLength(m_bytesDone);
}

Result<void> ChecksumVerifier::checkLength(std::uint64_t bytesReadBack) const {
    if (bytesReadBack < m_expected.totalBytes) {
        return makeError("read back " + std::to_string(bytesReadBack) + " of " +
                         std::to_string(m_expected.totalBytes) + " bytes");
    }
    return {};
}

Result<void> ChecksumVerifier::checkPiece(std::uint64_t start,
                                          std::span<const std::byte> bytes) const {
    const std::uint64_t end = start + bytes.size();
    if (end > m_expected.totalBytes) {
        return makeError("more bytes read back than the image holds");
    }
    // A zero range size is refused here, before the divisions below.
    if (rangeBytes() == 0 || start % rangeBytes() != 0) {
        return makeError("a read-back piece at byte " + std::to_string(start) +
                         " does not start on a checksum range");
    }
    // A range the piece ends inside, short of the image's end, is where the disc ended.
    const std::size_t whole =
        end == m_expected.totalBytes ? bytes.size() : bytes.size() / rangeBytes() * rangeBytes();
    // For a 100000-byte piece at byte 131072 of a 1000000-byte image with 65536-byte ranges, whole
    // is 65536: range 2 is compared, then checkLength fails with 231072 of 1000000 bytes.
    std::vector<std::uint64_t> digests((whole + rangeBytes() - 1) / rangeBytes());
    xxh64Ranges(bytes.first(whole), rangeBytes(), digests);
    const std::size_t first = start / rangeBytes();
    for (std::size_t i = 0; i < digests.size(); ++i) {
        if (auto same = compareRange(first + i, digests[i], rangeLength(m_expected, first + i));
            !same) {
            return same;
        }
    }
    return whole < bytes.size() ? checkLength(end) : Result<void>();
}

}  // namespace lodestack::image
