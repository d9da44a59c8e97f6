#pragma once
// A file's bytes as a list of extents on the device, in file order.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "discfs/core/byte_reader.h"
#include "discfs/device/block_device.h"
#include "discfs/disc_file_system.h"

namespace lodestack::discfs {

struct Extent {
    std::uint64_t length = 0;
    std::uint64_t deviceOffset = 0;
    bool zeros = false;  // allocated but unrecorded, or a hole: reads as zeros
};

// The extents end at or after size; bytes past size are not part of the file.
class ExtentFile : public DiscFile {
public:
    ExtentFile(std::shared_ptr<BlockDevice> device, std::vector<Extent> extents,
               std::uint64_t size);
    std::uint64_t size() const override { return m_size; }
    Result<std::size_t> read(std::uint64_t offset, std::span<std::byte> out) override;

private:
    std::shared_ptr<BlockDevice> m_device;
    std::vector<Extent> m_extents;
    std::vector<std::uint64_t> m_starts;  // file offset of each extent
    std::uint64_t m_size;
};

// Creates the file, or an error when its extents hold fewer bytes than its size.
Result<std::unique_ptr<DiscFile>> makeExtentFile(std::shared_ptr<BlockDevice> device,
                                                 std::vector<Extent> extents, std::uint64_t size);

// The whole content of a file that must fit in memory (a directory), refused above limit.
Result<std::vector<std::byte>> readWhole(std::shared_ptr<BlockDevice> device,
                                         std::vector<Extent> extents, std::uint64_t size,
                                         std::uint64_t limit);

std::uint64_t totalLength(const std::vector<Extent>& extents);

// The extents that hold bytes [offset, offset + length) of the file the extents make
// up, or nothing when that range is not inside it.
std::optional<std::vector<Extent>> sliceExtents(const std::vector<Extent>& extents,
                                                std::uint64_t offset, std::uint64_t length);

}  // namespace lodestack::discfs
