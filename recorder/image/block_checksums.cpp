#include "recorder/image/block_checksums.h"

#include <algorithm>
#include <string>

namespace lodestack::image {

std::uint64_t checksumRange(std::span<const std::byte> bytes) {
    return xxh64(bytes);
}

std::uint64_t rangeLength(const BlockChecksums& checksums, std::size_t index) {
    const std::uint64_t rangeBytes = checksums.blocksPerRange * kBlockSize;
    const std::uint64_t start = index * rangeBytes;
    if (start >= checksums.totalBytes) {
        return 0;
    }
    return std::min(rangeBytes, checksums.totalBytes - start);
}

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

ChecksumVerifier::ChecksumVerifier(const BlockChecksums& expected) : m_expected(expected) {}

Result<void> ChecksumVerifier::feed(std::span<const std::byte> bytes) {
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
    const bool known = m_rangeIndex < m_expected.ranges.size();
    const bool same = known && m_current.digest() == m_expected.ranges[m_rangeIndex];
    const std::uint64_t firstBlock = m_rangeIndex * m_expected.blocksPerRange;
    const std::uint64_t lastBlock =
        firstBlock + (m_filledInRange + kBlockSize - 1) / kBlockSize - 1;
    m_current.reset();
    m_filledInRange = 0;
    ++m_rangeIndex;
    if (same) {
        return {};
    }
    return makeError("blocks " + std::to_string(firstBlock) + "-" + std::to_string(lastBlock) +
                     (known ? " differ from what was written" : " have no recorded checksum"));
}

Result<void> ChecksumVerifier::finish() {
    if (m_bytesDone < m_expected.totalBytes) {
        return makeError("read back " + std::to_string(m_bytesDone) + " of " +
                         std::to_string(m_expected.totalBytes) + " bytes");
    }
    return {};
}

}  // namespace lodestack::image
