/*
 * Decides where every sector of a UDF image goes before any byte is produced, and records it as an
 * ordered list of segments. Planner::run calls its steps in a fixed order: planNodes assigns
 * names, IDs, sizes and entry-partition block numbers; placeMetadata sizes the metadata copies
 * from the blocks planNodes used; placeFileData places file data after them and fixes the image
 * size; checkEntryCapacity rejects nodes needing more extents than one entry holds; buildSegments
 * turns the result into segments. Each step reads fields set by earlier ones, so the order cannot
 * change. SegmentList requires segments in ascending sector order and fills gaps with zero runs.
 */
#include "recorder/image/udf/udf_layout.h"

#include <algorithm>
#include <limits>
#include <string>

#include "recorder/image/udf/udf_encoding.h"

namespace lodestack::image::udf {
namespace {

constexpr std::size_t kMaxIdentifierBytes = 255;
constexpr std::uint64_t kFirstUserUniqueId = 16;  // 1-15 are reserved
constexpr std::uint64_t kLastSector = std::numeric_limits<std::uint32_t>::max();

// Volume descriptors in the order both sequences record them.
constexpr std::array kVolumeDescriptors{Descriptor::PrimaryVolume,    Descriptor::ImplementationUse,
                                        Descriptor::Partition,        Descriptor::LogicalVolume,
                                        Descriptor::UnallocatedSpace, Descriptor::Terminating};

std::uint64_t identifierBytes(std::size_t nameBytes) {
    return (38 + nameBytes + 3) / 4 * 4;
}

// Counts the descriptors that fit in one block after the entry header; the header size here must
// match the ads offset used in writeEntry.
std::size_t allocationDescriptorCapacity(const RevisionTraits& traits, bool longAds) {
    const std::size_t header = traits.extendedFileEntries ? 216 : 176;
    return (kBlockSize - header) / (longAds ? 16 : 8);
}

// Appends segments in sector order, filling gaps with zeros.
class SegmentList {
public:
    explicit SegmentList(std::vector<Segment>& out) : m_out(out) {}

    // Expects segments in ascending order without overlap. After the recognition sequence ends at
    // sector 19, adding the main volume descriptors at 32 first inserts a 13-sector Zeros run. A
    // zero-sector segment is not stored but still moves the end, which is how padTo forces a run
    // of zeros up to a sector.
    void add(Segment segment) {
        if (segment.firstSector > m_end) {
            m_out.push_back({.firstSector = m_end,
                             .sectors = segment.firstSector - m_end,
                             .kind = SegmentKind::Zeros});
        }
        m_end = segment.firstSector + segment.sectors;
        if (segment.sectors > 0) {
            m_out.push_back(segment);
        }
    }
    void descriptor(std::uint64_t sector, Descriptor which, std::uint32_t tagLocation) {
        add({.firstSector = sector,
             .sectors = 1,
             .kind = SegmentKind::Descriptor,
             .descriptor = which,
             .tagLocation = tagLocation});
    }
    void run(std::uint64_t sector, std::uint64_t sectors, SegmentKind kind, std::uint32_t node) {
        add({.firstSector = sector, .sectors = sectors, .kind = kind, .node = node});
    }
    void padTo(std::uint64_t sector) {
        if (sector > m_end) {
            add({.firstSector = sector, .sectors = 0, .kind = SegmentKind::Zeros});
        }
    }

private:
    std::vector<Segment>& m_out;
    std::uint64_t m_end = 0;
};

class Planner {
public:
    Planner(DiscTree tree, const ImageOptions& options) {
        m_layout.traits = traitsOf(options.udfRevision);
        m_layout.options = options;
        m_layout.tree = std::move(tree);
    }

    Result<Layout> run();

private:
    Result<void> planNodes();
    void placeMetadata();
    Result<void> placeFileData();
    Result<void> checkEntryCapacity() const;
    void buildSegments();
    void addMetadataContent(SegmentList& list, std::uint64_t firstSector) const;
    void addVolumeDescriptors(SegmentList& list, std::uint32_t firstSector) const;

    Layout m_layout;
    std::uint32_t m_metadataUsed = 0;  // blocks used in the partition holding the entries
};

Result<void> Planner::planNodes() {
    const DiscTree& tree = m_layout.tree;
    m_layout.nodes.resize(tree.nodes.size());
    for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
        const DiscNode& node = tree.nodes[i];
        NodePlan& plan = m_layout.nodes[i];
        // The root gets unique ID 0 and node i gets 16 + i - 1, so node 1 is 16 and node 5 is 20;
        // nextUniqueId below continues after the last one.
        plan.uniqueId = i == 0 ? 0 : kFirstUserUniqueId + i - 1;
        if (i != 0) {
            auto cs0 = encodeCs0(node.name);
            if (!cs0) {
                return makeError("disc path \"" + tree.pathOf(i) + "\": not valid UTF-8");
            }
            if (cs0->size() > kMaxIdentifierBytes) {
                return makeError("disc path \"" + tree.pathOf(i) +
                                 "\": name too long for UDF (at most 254 Latin-1 "
                                 "or 127 other characters)");
            }
            plan.cs0Name = std::move(*cs0);
        }
        if (node.isFolder) {
            ++m_layout.folderCount;
        } else {
            ++m_layout.fileCount;
            plan.dataBytes = node.size;
        }
    }
    for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
        const DiscNode& node = tree.nodes[i];
        if (!node.isFolder) {
            continue;
        }
        // A folder's data is one nameless parent identifier plus one identifier per child; its
        // link count is 1 plus one per subfolder, capped to fit 16 bits.
        std::uint64_t bytes = identifierBytes(0);
        std::uint32_t subfolders = 0;
        for (std::uint32_t c = node.firstChild; c < node.firstChild + node.childCount; ++c) {
            bytes += identifierBytes(m_layout.nodes[c].cs0Name.size());
            subfolders += tree.nodes[c].isFolder ? 1 : 0;
        }
        m_layout.nodes[i].dataBytes = bytes;
        m_layout.nodes[i].linkCount =
            static_cast<std::uint16_t>(std::min<std::uint32_t>(1 + subfolders, 0xFFFF));
    }
    m_layout.nextUniqueId = kFirstUserUniqueId + tree.nodes.size() - 1;

    // Entry partition: file set descriptor, its terminator, every entry, every folder's data.
    std::uint64_t next = 2;
    // Entries take one block per node in node order, then folder data follows; with three nodes,
    // entries occupy 2, 3 and 4 and the root folder's data starts at 5. m_metadataUsed ends as the
    // first free block after the last folder's data.
    for (NodePlan& plan : m_layout.nodes) {
        plan.entryLbn = static_cast<std::uint32_t>(next++);
    }
    for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
        if (!tree.nodes[i].isFolder) {
            continue;
        }
        m_layout.nodes[i].dataLbn = static_cast<std::uint32_t>(next);
        next += blocksFor(m_layout.nodes[i].dataBytes);
        if (next > kLastSector) {
            return makeError("the tree has too many entries for one disc");
        }
    }
    m_metadataUsed = static_cast<std::uint32_t>(next);
    return {};
}

void Planner::placeMetadata() {
    if (!m_layout.traits.metadataPartition) {
        return;
    }
    // The metadata file is rounded up to whole 32-block units: 40 used blocks become 64, so the
    // main copy lies at partition block 32 and the mirror at 96. Blocks 0 and 1 hold the two
    // metadata file entries, and the rest below 32 stay zero.
    m_layout.metadataBlocks = (m_metadataUsed + kMetadataUnit - 1) / kMetadataUnit * kMetadataUnit;
    m_layout.metadataLbn = kMetadataUnit;
    m_layout.mirrorLbn = kMetadataUnit + m_layout.metadataBlocks;
}

// Files with data in node order, late-content files after all others: their bytes
// depend on everything streamed before them.
std::vector<std::uint32_t> fileDataOrder(const DiscTree& tree) {
    std::vector<std::uint32_t> order;
    std::vector<std::uint32_t> late;
    for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
        const DiscNode& node = tree.nodes[i];
        // Empty files get no data block and keep dataLbn 0; they appear neither in placement nor
        // in the segments.
        if (!node.isFolder && node.size != 0) {
            (node.lateContent ? late : order).push_back(i);
        }
    }
    order.insert(order.end(), late.begin(), late.end());
    return order;
}

Result<void> Planner::placeFileData() {
    // With a metadata partition, file data starts after the mirror copy, at 160 in the example
    // above; otherwise it starts right after the folder data.
    std::uint64_t next = m_layout.traits.metadataPartition
                             ? m_layout.mirrorLbn + m_layout.metadataBlocks
                             : m_metadataUsed;
    const DiscTree& tree = m_layout.tree;
    for (const std::uint32_t i : fileDataOrder(tree)) {
        m_layout.nodes[i].dataLbn = static_cast<std::uint32_t>(std::min(next, kLastSector));
        next += blocksFor(tree.nodes[i].size);
        // The check adds the partition start and startBlock so that every absolute sector,
        // including the closing anchor, still fits in 32 bits.
        if (next + kPartitionStart + m_layout.options.startBlock >= kLastSector) {
            return makeError("the tree does not fit in one UDF volume");
        }
    }
    m_layout.partitionLength = static_cast<std::uint32_t>(next);
    // One extra sector after the partition holds the closing anchor that buildSegments writes at
    // totalSectors - 1.
    m_layout.totalSectors = kPartitionStart + next + 1;
    return {};
}

Result<void> Planner::checkEntryCapacity() const {
    const DiscTree& tree = m_layout.tree;
    for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
        // Long descriptors are assumed exactly where writeNodeEntry uses them: for files when the
        // revision has a metadata partition. Folders' extents are checked too, against the
        // short-descriptor capacity.
        const bool longAds = !tree.nodes[i].isFolder && m_layout.traits.metadataPartition;
        const std::uint64_t extents =
            (m_layout.nodes[i].dataBytes + kMaxExtentBytes - 1) / kMaxExtentBytes;
        if (extents > allocationDescriptorCapacity(m_layout.traits, longAds)) {
            return makeError("disc path \"" + tree.pathOf(i) +
                             "\": too large for one UDF file entry");
        }
    }
    return {};
}

void Planner::addVolumeDescriptors(SegmentList& list, std::uint32_t firstSector) const {
    for (std::size_t i = 0; i < kVolumeDescriptors.size(); ++i) {
        // Six descriptors in consecutive sectors, each tagged with its sector shifted by
        // startBlock; the rest of the 16-sector area becomes zeros when the next segment is added.
        list.descriptor(firstSector + i, kVolumeDescriptors[i], m_layout.absolute(firstSector + i));
    }
}

void Planner::addMetadataContent(SegmentList& list, std::uint64_t firstSector) const {
    // Tag locations here are blocks within the partition holding the entries, not image sectors,
    // so both metadata copies get identical contents. File entries form one run of one block per
    // node from node 0; folder data follows in node order, which is ascending dataLbn as planNodes
    // assigned it.
    list.descriptor(firstSector, Descriptor::FileSet, 0);
    list.descriptor(firstSector + 1, Descriptor::Terminating, 1);
    const auto& nodes = m_layout.nodes;
    list.run(firstSector + 2, nodes.size(), SegmentKind::FileEntries, 0);
    for (std::uint32_t i = 0; i < nodes.size(); ++i) {
        if (!m_layout.tree.nodes[i].isFolder) {
            continue;
        }
        list.run(firstSector + nodes[i].dataLbn, blocksFor(nodes[i].dataBytes),
                 SegmentKind::FolderData, i);
    }
}

void Planner::buildSegments() {
    SegmentList list(m_layout.segments);
    list.descriptor(16, Descriptor::BeginExtendedArea, 0);
    list.descriptor(17, Descriptor::NsrDescriptor, 0);
    list.descriptor(18, Descriptor::TerminateExtendedArea, 0);
    addVolumeDescriptors(list, kMainVds);
    addVolumeDescriptors(list, kReserveVds);
    list.descriptor(kIntegritySequence, Descriptor::LogicalVolumeIntegrity,
                    m_layout.absolute(kIntegritySequence));
    list.descriptor(kIntegritySequence + 1, Descriptor::Terminating,
                    m_layout.absolute(kIntegritySequence + 1));
    list.descriptor(kFirstAnchor, Descriptor::Anchor, m_layout.absolute(kFirstAnchor));

    if (m_layout.traits.metadataPartition) {
        list.descriptor(kPartitionStart, Descriptor::MetadataFile, 0);
        list.descriptor(kPartitionStart + 1, Descriptor::MetadataMirrorFile, 1);
        // Each copy is padded to its full metadataBlocks so the mirror, and then the file data,
        // start at the sectors placeFileData assumed.
        for (std::uint32_t copy : {m_layout.metadataLbn, m_layout.mirrorLbn}) {
            addMetadataContent(list, kPartitionStart + copy);
            list.padTo(kPartitionStart + copy + m_layout.metadataBlocks);
        }
    } else {
        addMetadataContent(list, kPartitionStart);
    }
    const DiscTree& tree = m_layout.tree;
    // The same order as placeFileData, so dataLbn values rise and SegmentList receives ascending
    // sectors.
    for (const std::uint32_t i : fileDataOrder(tree)) {
        list.run(kPartitionStart + std::uint64_t{m_layout.nodes[i].dataLbn},
                 blocksFor(tree.nodes[i].size), SegmentKind::FileData, i);
    }
    const std::uint64_t last = m_layout.totalSectors - 1;
    list.descriptor(last, Descriptor::Anchor, m_layout.absolute(last));
}

Result<Layout> Planner::run() {
    if (auto planned = planNodes(); !planned) {
        return planned.error();
    }
    placeMetadata();
    if (auto placed = placeFileData(); !placed) {
        return placed.error();
    }
    if (auto fits = checkEntryCapacity(); !fits) {
        return fits.error();
    }
    buildSegments();
    return std::move(m_layout);
}

}  // namespace

std::vector<Extent> splitExtents(std::uint32_t firstLbn, std::uint64_t bytes) {
    std::vector<Extent> extents;
    // Every extent but the last is exactly kMaxExtentBytes, a whole number of blocks, so advancing
    // lbn by length / kBlockSize lands exactly on the next extent. Zero bytes give an empty list.
    for (std::uint64_t lbn = firstLbn; bytes > 0;) {
        const std::uint64_t length = std::min(bytes, kMaxExtentBytes);
        extents.push_back({static_cast<std::uint32_t>(lbn), static_cast<std::uint32_t>(length)});
        lbn += length / kBlockSize;
        bytes -= length;
    }
    return extents;
}

Result<Layout> planLayout(DiscTree tree, const ImageOptions& options) {
    return Planner(std::move(tree), options).run();
}

}  // namespace lodestack::image::udf
