#pragma once
// A disc image of any size held as the blocks that were written; the rest reads as
// zeros. Lets a test build a volume with a file over 4 GiB in a few kilobytes.

#include <cstdint>
#include <map>
#include <vector>

#include "discfs/device/block_device.h"

namespace lodestack::discfs::testing {

class SparseImage : public BlockDevice {
public:
    explicit SparseImage(std::uint64_t size) : m_size(size) {}
    std::uint64_t size() const override { return m_size; }
    std::string name() const override { return "fixture image"; }
    Result<void> read(std::uint64_t offset, std::span<std::byte> out) override;

    void resize(std::uint64_t size) { m_size = size; }
    void write(std::uint64_t offset, std::span<const std::byte> bytes);
    // Bytes of the image as a flat buffer (only for small images).
    std::vector<std::byte> flat() const;
    std::vector<std::byte> bytesAt(std::uint64_t offset, std::uint64_t length) const;

private:
    static constexpr std::uint64_t kBlock = 2048;
    std::map<std::uint64_t, std::vector<std::byte>> m_blocks;
    std::uint64_t m_size;
};

}  // namespace lodestack::discfs::testing
