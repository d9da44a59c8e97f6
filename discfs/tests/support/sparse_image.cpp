/*
 * Implements a block device over a map of 2048-byte blocks. Writes create blocks on demand and
 * grow the size, and reads copy block by block, leaving zeros where no block exists. This lets
 * tests build large images cheaply and edit them in place.
 */
#include "discfs/tests/support/sparse_image.h"

#include <algorithm>

namespace lodestack::discfs::testing {

Result<void> SparseImage::read(std::uint64_t offset, std::span<std::byte> out) {
    // Written so that offset + size cannot overflow; a range past the end is refused.
    if (offset > m_size || m_size - offset < out.size()) {
        return rangeError(*this, offset, out.size());
    }
    const auto bytes = bytesAt(offset, out.size());
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return {};
}

// Copies piece by piece within block bounds: offset 3000, length 2000 takes 1096 bytes from block
// 1 at 952, then 904 from block 2.
std::vector<std::byte> SparseImage::bytesAt(std::uint64_t offset, std::uint64_t length) const {
    std::vector<std::byte> out(length);
    for (std::uint64_t done = 0; done < length;) {
        const std::uint64_t position = offset + done;
        const std::uint64_t within = position % kBlock;
        const std::uint64_t piece = std::min(length - done, kBlock - within);
        if (auto block = m_blocks.find(position / kBlock); block != m_blocks.end()) {
            std::copy_n(block->second.begin() + static_cast<std::ptrdiff_t>(within), piece,
                        out.begin() + static_cast<std::ptrdiff_t>(done));
        }
        done += piece;
    }
    return out;
}

void SparseImage::write(std::uint64_t offset, std::span<const std::byte> bytes) {
    for (std::uint64_t done = 0; done < bytes.size();) {
        const std::uint64_t position = offset + done;
        const std::uint64_t within = position % kBlock;
        const std::uint64_t piece = std::min<std::uint64_t>(bytes.size() - done, kBlock - within);
        auto& block = m_blocks[position / kBlock];
        // A new block is made full size and zeroed; resizing an existing block keeps its bytes.
        block.resize(kBlock);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(done), piece,
                    block.begin() + static_cast<std::ptrdiff_t>(within));
        done += piece;
    }
    // The size only grows with writes; resize() is the way to shrink it.
    m_size = std::max(m_size, offset + bytes.size());
}

std::vector<std::byte> SparseImage::flat() const {
    return bytesAt(0, m_size);
}

}  // namespace lodestack::discfs::testing
