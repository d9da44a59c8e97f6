/*
 * Produces a UDF image as a byte stream by walking the planned segments in order and generating
 * each piece on demand. read only moves m_position and m_segment forward, so the image is read
 * sequentially from the start; produce dispatches on the segment kind and never returns bytes past
 * the current segment. File data is read from its source once, either directly or through the
 * hasher's read-ahead buffers when digests are requested, and late content is generated only after
 * the hasher's finishAll. Small caches hold the last generated block and the last built folder
 * data; the first error is kept and returned by every later read.
 */
#include "recorder/image/udf/udf_stream.h"

#include <algorithm>
#include <cstring>

#include "recorder/image/udf/udf_descriptors.h"
#include "recorder/image/udf/udf_entries.h"

namespace lodestack::image::udf {

UdfImageStream::UdfImageStream(Layout layout) : m_layout(std::move(layout)) {
    if (m_layout.options.fileDigests != nullptr) {
        m_hasher = std::make_unique<FileHasher>(*m_layout.options.fileDigests);
    }
}

Result<std::size_t> UdfImageStream::read(std::span<std::byte> out) {
    if (m_failure) {
        return *m_failure;
    }
    std::size_t done = 0;
    while (done < out.size() && m_position < size()) {
        // Advances past every segment that ends at or before the current position; the list is
        // contiguous from sector 0 because SegmentList fills each gap, so the loop stops at the
        // segment containing the position.
        while ((m_layout.segments[m_segment].firstSector + m_layout.segments[m_segment].sectors) *
                   kBlockSize <=
               m_position) {
            ++m_segment;
        }
        auto step = produce(m_layout.segments[m_segment], out.subspan(done));
        if (!step) {
            m_failure = step.error();
            return step.error();
        }
        done += *step;
        m_position += *step;
    }
    if (m_hasher && m_position == size()) {
        m_hasher->finishAll();  // the caller reads the digests once the image has ended
    }
    return done;
}

Result<std::size_t> UdfImageStream::produce(const Segment& segment, std::span<std::byte> out) {
    // The position's byte offset inside this segment; each producer returns at most the rest of
    // the segment, so the next call either continues here or starts exactly at the next segment.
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
    if (m_hasher) {
        return produceHashedData(segment, offset, out);
    }
    // Opening at offset 0 relies on sequential reads: the source is read straight through and
    // closed by finish once its last byte is out.
    if (offset == 0) {
        if (auto opened = openSource(node); !opened) {
            return opened.error();
        }
    }
    if (offset < node.size) {
        const std::size_t n = std::min<std::uint64_t>(out.size(), node.size - offset);
        if (auto read = m_source->readExactly(out.first(n)); !read) {
            return read.error();
        }
        // finish runs before any padding is produced, and the source is released even when finish
        // fails.
        if (offset + n == node.size) {
            auto finished = m_source->finish();
            m_source.reset();
            if (!finished) {
                return finished.error();
            }
        }
        return n;
    }
    const std::size_t n =
        std::min<std::uint64_t>(out.size(), segment.sectors * kBlockSize - offset);
    std::memset(out.data(), 0, n);  // the rest of the file's last block
    return n;
}

Result<void> UdfImageStream::openSource(const DiscNode& node) {
    auto opened = SourceFile::open(node.source, node.size);
    if (!opened) {
        return opened.error();
    }
    m_source.emplace(std::move(*opened));
    return {};
}

// A hashed file is read ahead into the hasher's buffers, a lent piece at a time, and copied
// out from there; the source is still read once, and its digest is the streamed bytes'.
Result<std::size_t> UdfImageStream::produceHashedData(const Segment& segment, std::uint64_t offset,
                                                      std::span<std::byte> out) {
    const DiscNode& node = m_layout.tree.nodes[segment.node];
    // Padding needs no source; the source was released when readAhead consumed its last byte.
    if (offset >= node.size) {
        const std::size_t n =
            std::min<std::uint64_t>(out.size(), segment.sectors * kBlockSize - offset);
        std::memset(out.data(), 0, n);  // the rest of the file's last block
        return n;
    }
    // A new file starts with no leftover read-ahead from the previous one.
    if (offset == 0) {
        m_readAhead = {};
        if (auto opened = openSource(node); !opened) {
            return opened.error();
        }
    }
    if (m_readAhead.empty()) {
        if (auto read = readAhead(segment); !read) {
            return read.error();
        }
    }
    // Copies what fits and keeps the rest of the lent piece for the next call; another piece is
    // read only once this one is used up.
    const std::size_t n = std::min(out.size(), m_readAhead.size());
    std::memcpy(out.data(), m_readAhead.data(), n);
    m_readAhead = m_readAhead.subspan(n);
    return n;
}

Result<void> UdfImageStream::readAhead(const Segment& segment) {
    const std::span<std::byte> buffer = m_hasher->lend();
    // Fills at most one lent buffer, so a file larger than that is read in several pieces, one per
    // refill.
    const std::size_t n = std::min<std::uint64_t>(buffer.size(), m_source->remaining());
    if (auto read = m_source->readExactly(buffer.first(n)); !read) {
        return read.error();
    }
    std::string endsFile;
    if (m_source->remaining() == 0) {
        auto finished = m_source->finish();
        m_source.reset();
        if (!finished) {
            return finished.error();  // no digest for a file that changed
        }
        // Only the piece that ends the file carries its path; earlier pieces pass none.
        endsFile = m_layout.tree.pathOf(segment.node);
    }
    m_hasher->hash(n, std::move(endsFile));
    m_readAhead = buffer.first(n);
    return {};
}

Result<std::size_t> UdfImageStream::produceLateContent(const DiscNode& node, std::uint64_t offset,
                                                       std::span<std::byte> out) {
    // Content is generated once, when the file's first byte is requested, and kept in
    // m_lateContent for the rest of its blocks.
    if (offset == 0) {
        if (m_hasher) {
            m_hasher->finishAll();  // the late content is made from every digest
        }
        auto content = node.lateContent();
        if (!content) {
            return content.error();
        }
        // The size must equal the plan, since the file entry and every later sector were placed
        // for node.size bytes.
        if (content->size() != node.size) {
            return makeError("disc path \"" + node.name + "\": its content is " +
                             std::to_string(content->size()) + " bytes, planned were " +
                             std::to_string(node.size));
        }
        m_lateContent = std::move(*content);
    }
    // A read may start inside the padding when the reads do not fall on blocks.
    const std::uint64_t left = offset < m_lateContent.size() ? m_lateContent.size() - offset : 0;
    const std::size_t n = std::min<std::uint64_t>(out.size(), left);
    if (n > 0) {
        std::memcpy(out.data(), m_lateContent.data() + offset, n);
    }
    if (offset + n < m_lateContent.size()) {
        return n;
    }
    // The rest of the last block.
    const std::size_t pad =
        std::min<std::uint64_t>(out.size() - n, blocksFor(node.size) * kBlockSize - (offset + n));
    // For example, 100 bytes of content read from offset 0 into a large buffer returns the 100
    // bytes followed by blocksFor(100) * kBlockSize - 100 zeros.
    std::memset(out.data() + n, 0, pad);
    return n + pad;
}

std::size_t UdfImageStream::produceFolderData(const Segment& segment, std::uint64_t offset,
                                              std::span<std::byte> out) {
    // Folder data is rebuilt only when a different folder's segment is reached, so a folder read
    // in many small pieces is built once.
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
    // Each sector is generated once and reused while reads consume it in pieces; a FileEntries
    // segment spans many sectors, one node per block.
    if (m_blockSector != sector) {
        if (auto generated = generateBlock(segment, blockInSegment); !generated) {
            return generated.error();
        }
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
        // The segment's node field is the first node of the run, so block k of the run is the
        // entry of node k counted from there.
        const auto node = static_cast<std::uint32_t>(segment.node + blockInSegment);
        const DiscNode& disc = m_layout.tree.nodes[node];
        // An empty file has no data to read; its entry is where it is held to its plan.
        if (!disc.isFolder && disc.size == 0) {
            if (auto same = checkSourceUnchanged(disc.source, 0); !same) {
                return same.error();
            }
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
