/*
 * Presents a file whose bytes lie in a list of extents as one readable range; each extent is
 * either a run of device bytes or a run of zeros. makeExtentFile drops empty extents and checks
 * that they cover the size before an ExtentFile is built. ExtentFile then finds the extent for any
 * offset through the start offsets it precomputes. readWhole goes through makeExtentFile to load a
 * whole structure into memory under a size cap, and sliceExtents cuts a sub-range out of an extent
 * list.
 */
#include "discfs/core/extent_file.h"

#include <algorithm>
#include <cstring>

namespace lodestack::discfs {

std::uint64_t totalLength(const std::vector<Extent>& extents) {
    std::uint64_t total = 0;
    for (const auto& extent : extents) {
        total += extent.length;  // each length is below 2^32: no overflow within our limits
    }
    return total;
}

// Extents the range skips are passed over. Once offset has advanced past a piece, the next
// extent's within is 0. Example: lengths 10 and 20, offset 15, length 10: the first extent ends at
// 10 and is skipped; in the second, within is 5, giving one piece of 10 at deviceOffset + 5. A
// length of 0 yields an empty list, and a range past the last extent yields nullopt.
std::optional<std::vector<Extent>> sliceExtents(const std::vector<Extent>& extents,
                                                std::uint64_t offset, std::uint64_t length) {
    std::vector<Extent> pieces;
    std::uint64_t start = 0;
    for (const auto& extent : extents) {
        if (length == 0) {
            break;
        }
        const std::uint64_t end = start + extent.length;
        if (offset < end) {
            const std::uint64_t within = offset - start;
            const std::uint64_t piece = std::min(length, extent.length - within);
            pieces.push_back(
                {piece, extent.zeros ? 0 : extent.deviceOffset + within, extent.zeros});
            offset += piece;
            length -= piece;
        }
        start = end;
    }
    if (length != 0) {
        return std::nullopt;
    }
    return pieces;
}

ExtentFile::ExtentFile(std::shared_ptr<BlockDevice> device, std::vector<Extent> extents,
                       std::uint64_t size)
    : m_device(std::move(device)), m_extents(std::move(extents)), m_size(size) {
    // m_starts[i] is the file offset where extent i begins. With lengths 10 and 20 it holds 0 and
    // 10.
    std::uint64_t start = 0;
    m_starts.reserve(m_extents.size());
    for (const auto& extent : m_extents) {
        m_starts.push_back(start);
        start += extent.length;
    }
}

Result<std::size_t> ExtentFile::read(std::uint64_t offset, std::span<std::byte> out) {
    if (offset >= m_size) {
        return std::size_t{0};
    }
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), m_size - offset));
    std::size_t done = 0;
    while (done < wanted) {
        const std::uint64_t position = offset + done;
        // upper_bound finds the first start greater than position, and one before it is the extent
        // holding that position. Position 12 with starts 0 and 10 gives index 1, within 2. The
        // size check in makeExtentFile ensures that every position below m_size falls inside an
        // extent.
        const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), position);
        const auto index = static_cast<std::size_t>(next - m_starts.begin()) - 1;
        const Extent& extent = m_extents[index];
        const std::uint64_t within = position - m_starts[index];
        const auto piece = static_cast<std::size_t>(
            std::min<std::uint64_t>(wanted - done, extent.length - within));
        const auto target = out.subspan(done, piece);
        if (extent.zeros) {
            std::memset(target.data(), 0, piece);
        } else if (auto result = m_device->read(extent.deviceOffset + within, target); !result) {
            return result.error();
        }
        done += piece;
    }
    return done;
}

Result<std::unique_ptr<DiscFile>> makeExtentFile(std::shared_ptr<BlockDevice> device,
                                                 std::vector<Extent> extents, std::uint64_t size) {
    // Removing zero-length extents keeps the starts strictly increasing, so each position maps to
    // a single extent.
    std::erase_if(extents, [](const Extent& extent) { return extent.length == 0; });
    if (totalLength(extents) < size) {
        return makeError("the file's data ends before its size of " + std::to_string(size) +
                             " bytes on " + device->name(),
                         EIO);
    }
    return std::unique_ptr<DiscFile>(
        std::make_unique<ExtentFile>(std::move(device), std::move(extents), size));
}

Result<std::vector<std::byte>> readWhole(std::shared_ptr<BlockDevice> device,
                                         std::vector<Extent> extents, std::uint64_t size,
                                         std::uint64_t limit) {
    // The limit is checked before the buffer is allocated, so a huge size read from a disc fails
    // with EFBIG instead of allocating that many bytes.
    if (size > limit) {
        return makeError("a directory of " + std::to_string(size) + " bytes on " + device->name() +
                             " is larger than the " + std::to_string(limit) + " bytes allowed",
                         EFBIG);
    }
    auto file = makeExtentFile(std::move(device), std::move(extents), size);
    if (!file) {
        return file.error();
    }
    std::vector<std::byte> bytes(static_cast<std::size_t>(size));
    auto got = (*file)->read(0, bytes);
    if (!got) {
        return got.error();
    }
    return bytes;
}

}  // namespace lodestack::discfs
