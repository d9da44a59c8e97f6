#pragma once
// A UDF image produced block by block from its layout: descriptors and folder data
// are generated when their turn comes, file data is read straight from the sources.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recorder/image/file_hasher.h"
#include "recorder/image/image_stream.h"
#include "recorder/image/source_file.h"
#include "recorder/image/udf/udf_layout.h"

namespace lodestack::image::udf {

class UdfImageStream : public ImageStream {
public:
    explicit UdfImageStream(Layout layout);

    std::uint64_t size() const override { return m_layout.totalSectors * kBlockSize; }
    Result<std::size_t> read(std::span<std::byte> out) override;

private:
    Result<std::size_t> produce(const Segment& segment, std::span<std::byte> out);
    Result<std::size_t> produceFileData(const Segment& segment, std::uint64_t offset,
                                        std::span<std::byte> out);
    Result<std::size_t> produceHashedData(const Segment& segment, std::uint64_t offset,
                                          std::span<std::byte> out);
    Result<void> readAhead(const Segment& segment);
    Result<void> openSource(const DiscNode& node);
    Result<std::size_t> produceLateContent(const DiscNode& node, std::uint64_t offset,
                                           std::span<std::byte> out);
    std::size_t produceFolderData(const Segment& segment, std::uint64_t offset,
                                  std::span<std::byte> out);
    Result<std::size_t> produceBlock(const Segment& segment, std::uint64_t offset,
                             std::span<std::byte> out);
    Result<void> generateBlock(const Segment& segment, std::uint64_t blockInSegment);

    Layout m_layout;
    std::size_t m_segment = 0;
    std::uint64_t m_position = 0;
    std::optional<Error> m_failure;  // a failed stream stays failed
    std::optional<SourceFile> m_source;
    // When digests are asked for: the hasher, and the bytes read ahead into its buffer
    // that are not yet copied out.
    std::unique_ptr<FileHasher> m_hasher;
    std::span<const std::byte> m_readAhead;
    std::string m_lateContent;
    std::vector<std::byte> m_folderData;
    std::optional<std::uint32_t> m_folderNode;
    std::array<std::byte, kBlockSize> m_block{};
    std::optional<std::uint64_t> m_blockSector;  // the image sector m_block holds
};

}  // namespace lodestack::image::udf
