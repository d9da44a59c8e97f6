#include "recorder/image/udf/udf_stream.h"

#include <algorithm>
#include <cstring>

#include "recorder/image/udf/udf_descriptors.h"
#include "recorder/image/udf/udf_entries.h"

namespace lodestack::image::udf {

UdfImageStream::UdfImageStream(Layout layout) : m_layout(std::move(layout)) {}

Result<std::size_t> UdfImageStream::read(std::span<std::byte> out) {
    if (m_failure)
        return *m_failure;
    std::size_t done = 0;
    while (done < out.size() && m_position < size()) {
        while ((m_layout.segments[m_segment].firstSector + m_layout.segments[m_segment].sectors) *
                   kBlockSize <=
               m_position)
            ++m_segment;
        auto step = produce(m_layout.segments[m_segment], out.subspan(done));
        if (!step) {
            m_failure = step.error();
            return step.error();
        }
        done += *step;
        m_position += *step;
    }
    return done;
}

Result<std::size_t> UdfImageStream::produce(const Segment& segment, std::span<std::byte> out) {
    const std::uint64_t offset = m_position - segment.firstSector * kBlockSize;
    const std::uint64_t left = segment.sectors * kBlockSize - offset;
    switch (segment.kind) {
        case SegmentKind::Zeros: {
            const std::size_t n = std::min<std::uint64_t>(out.size(), left);
            std::memset(out.data(), 0, n);
            return n;
        }
        case SegmentKind::FileData:
            return produceFileData(segment, offset, out);
        case SegmentKind::FolderData:
            return produceFolderData(segment, offset, out);
        case SegmentKind::Descriptor:
        case SegmentKind::FileEntries:
            return produceBlock(segment, offset, out);
    }
    return makeError("unknown image segment");
}

Result<std::size_t> UdfImageStream::produceFileData(const Segment& segment, std::uint64_t offset,
                                                    std::span<std::byte> out) {
    const DiscNode& node = m_layout.tree.nodes[segment.node];
    if (node.lateContent) {
        return produceLateContent(node, offset, out);
    }
    if (offset == 0) {
        auto opened = SourceFile::open(node.source, node.size);
        if (!opened)
            return opened.error();
        m_source.emplace(std::move(*opened));
    }
    if (offset < node.size) {
        const std::size_t n = std::min<std::uint64_t>(out.size(), node.size - offset);
        if (auto read = m_source->readExactly(out.first(n)); !read)
            return read.error();
        if (m_layout.options.fileDigests != nullptr)
            m_fileHash.update(out.first(n));
        if (offset + n == node.size) {
            auto finished = m_source->finish();
            m_source.reset();
            if (!finished)
                return finished.error();
            keepDigest(segment.node);
        }
        return n;
    }
    const std::size_t n =
        std::min<std::uint64_t>(out.size(), segment.sectors * kBlockSize - offset);
    std::memset(out.data(), 0, n);  // the rest of the file's last block
    return n;
}

Result<std::size_t> UdfImageStream::produceLateContent(const DiscNode& node, std::uint64_t offset,
                                                       std::span<std::byte> out) {
    if (offset == 0) {
        auto content = node.lateContent();
        if (!content)
            return content.error();
        if (content->size() != node.size)
            return makeError("disc path \"" + node.name + "\": its content is " +
                             std::to_string(content->size()) + " bytes, planned were " +
                             std::to_string(node.size));
        m_lateContent = std::move(*content);
    }
    const std::size_t n = std::min<std::uint64_t>(out.size(), m_lateContent.size() - offset);
    std::memcpy(out.data(), m_lateContent.data() + offset, n);
    if (offset + n < m_lateContent.size())
        return n;
    // The rest of the last block.
    const std::size_t pad = std::min<std::uint64_t>(
        out.size() - n, blocksFor(node.size) * kBlockSize - m_lateContent.size());
    std::memset(out.data() + n, 0, pad);
    return n + pad;
}

void UdfImageStream::keepDigest(std::uint32_t node) {
    if (m_layout.options.fileDigests != nullptr)
        m_layout.options.fileDigests->push_back({m_layout.tree.pathOf(node), m_fileHash.finish()});
}

std::size_t UdfImageStream::produceFolderData(const Segment& segment, std::uint64_t offset,
                                              std::span<std::byte> out) {
    if (m_folderNode != segment.node) {
        buildFolderData(m_layout, segment.node, m_folderData);
        m_folderNode = segment.node;
    }
    const std::size_t n = std::min<std::uint64_t>(out.size(), m_folderData.size() - offset);
    std::memcpy(out.data(), m_folderData.data() + offset, n);
    return n;
}

Result<std::size_t> UdfImageStream::produceBlock(const Segment& segment, std::uint64_t offset,
                                                 std::span<std::byte> out) {
    const std::uint64_t blockInSegment = offset / kBlockSize;
    const std::uint64_t sector = segment.firstSector + blockInSegment;
    if (m_blockSector != sector) {
        if (auto generated = generateBlock(segment, blockInSegment); !generated)
            return generated.error();
        m_blockSector = sector;
    }
    const std::size_t within = offset % kBlockSize;
    const std::size_t n = std::min<std::size_t>(out.size(), kBlockSize - within);
    std::memcpy(out.data(), m_block.data() + within, n);
    return n;
}

Result<void> UdfImageStream::generateBlock(const Segment& segment, std::uint64_t blockInSegment) {
    m_block.fill(std::byte{0});
    if (segment.kind == SegmentKind::FileEntries) {
        const auto node = static_cast<std::uint32_t>(segment.node + blockInSegment);
        const DiscNode& disc = m_layout.tree.nodes[node];
        // An empty file has no data to read; its entry is where it is held to its plan.
        if (!disc.isFolder && disc.size == 0) {
            if (auto same = checkSourceUnchanged(disc.source, 0); !same)
                return same.error();
        }
        writeNodeEntry(m_layout, node, m_block);
    } else if (segment.descriptor == Descriptor::MetadataFile ||
               segment.descriptor == Descriptor::MetadataMirrorFile) {
        writeMetadataFileEntry(m_layout, segment.descriptor == Descriptor::MetadataMirrorFile,
                               m_block);
    } else {
        writeVolumeDescriptor(m_layout, segment.descriptor, segment.tagLocation, m_block);
    }
    return {};
}

}  // namespace lodestack::image::udf
