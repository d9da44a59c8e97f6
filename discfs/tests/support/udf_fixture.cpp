/*
 * Builds a small UDF volume in a SparseImage from a list of entries, for tests that open or damage
 * it. buildUdfFixture turns the paths into a Node tree. Builder first gives every node its blocks
 * in place(), then writes directories and entries, the file set, the metadata files for revisions
 * from 0x0250, and finally the volume structures, whose sizes depend on all earlier allocation.
 * The returned fixture records the offset of each structure. A test that edits a descriptor calls
 * resealTag to recompute its tag checksum and CRC.
 */
#include "discfs/tests/support/udf_fixture.h"

#include <algorithm>
#include <cstring>

#include "discfs/udf/udf_tag.h"
#include "platform/text/text.h"

namespace lodestack::discfs::testing {
namespace {

constexpr std::uint64_t kBlock = 2048;
// The partition begins at block 257, right after the anchor at 256.
constexpr std::uint64_t kPartitionStart = 257;
constexpr std::uint32_t kMetadataBlocks = 4096;  // sparse: costs nothing unwritten
// The largest extent length that is a whole number of blocks and stays below 2^30, so the top two
// bits of the 4-byte length field stay clear.
constexpr std::uint64_t kMaxExtent = 0x3FFFF800;

using Buffer = std::vector<std::byte>;

// Little-endian, low byte first: put(b, 0, 0x1234, 2) stores 34 12.
void put(Buffer& b, std::size_t at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        b[at + static_cast<std::size_t>(i)] = static_cast<std::byte>(value >> (8 * i));
    }
}

void putText(Buffer& b, std::size_t at, std::string_view text) {
    std::memcpy(b.data() + at, text.data(), text.size());
}

// Fills the first 16 bytes of d with a descriptor tag: id, version and serial 1, a CRC over
// crcLength bytes after the tag, that length, and the block location. Byte 4 is the sum of the
// other 15 bytes mod 256. The CRC covers the body, so this must run after the body is final.
void seal(std::span<std::byte> d, std::uint16_t id, std::uint16_t version, std::uint32_t location,
          std::size_t crcLength) {
    Buffer tag(16);
    put(tag, 0, id, 2);
    put(tag, 2, version, 2);
    put(tag, 6, 1, 2);
    put(tag, 8, media::udf::tagCrc(d.subspan(16, crcLength)), 2);
    put(tag, 10, crcLength, 2);
    put(tag, 12, location, 4);
    unsigned sum = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        sum += i == 4 ? 0 : static_cast<unsigned>(tag[i]);
    }
    tag[4] = static_cast<std::byte>(sum);
    std::copy(tag.begin(), tag.end(), d.begin());
}

// Uses 8-bit units when every UTF-16 unit is at most 0xFF, otherwise 16-bit big-endian ones: "é"
// gives {8, 0xE9} and U+65E5 gives {16, 0x65, 0xE5}.
Buffer cs0(std::string_view utf8) {
    const std::u16string units = text::utf8ToUtf16(utf8);
    const bool wide = std::any_of(units.begin(), units.end(), [](char16_t c) { return c > 0xFF; });
    Buffer out{std::byte{static_cast<unsigned char>(wide ? 16 : 8)}};
    for (const char16_t c : units) {
        if (wide) {
            out.push_back(static_cast<std::byte>(c >> 8));
        }
        out.push_back(static_cast<std::byte>(c & 0xFF));
    }
    return out;
}

void putDstring(Buffer& b, std::size_t at, std::size_t fieldSize, std::string_view utf8) {
    const Buffer text = cs0(utf8);
    std::copy(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    // The field's last byte holds the encoded length, including the leading compression byte.
    b[at + fieldSize - 1] = static_cast<std::byte>(text.size());
}

// 2024-01-31 23:59:59, type 1 (local time), 60 minutes east of UTC.
void putTimestamp(Buffer& b, std::size_t at) {
    put(b, at, 0x1000 | 60, 2);
    put(b, at + 2, 2024, 2);
    const std::uint8_t rest[] = {1, 31, 23, 59, 59};
    for (std::size_t i = 0; i < sizeof rest; ++i) {
        b[at + 4 + i] = std::byte{rest[i]};
    }
}

// One file or folder; nodes made as path parents stay folders, since folder defaults to true.
struct Node {
    std::string path;
    bool folder = true;
    std::string content;
    std::uint64_t size = 0;
    std::map<std::string, Node> children;
    std::uint32_t entryLbn = 0;  // in the metadata partition when there is one
    std::uint32_t dataLbn = 0;   // directories: like entryLbn; files: physical
    // The size in bytes of the folder's identifier list, its own parent entry included.
    std::uint64_t directorySize = 0;
};

std::uint64_t identifierSize(std::string_view name) {
    // A 38-byte fixed part plus the encoded name, rounded up to 4: "a.txt" encodes to 6 bytes,
    // giving 44, and the empty parent name gives 40.
    return (38 + (name.empty() ? 0 : cs0(name).size()) + 3) / 4 * 4;
}

class Builder {
public:
    // Metadata partition from revision 0x0250 on; extended entries and tag version 3 from 0x0200.
    Builder(const UdfFixtureOptions& options)
        : m_options(options),
          m_metadata(options.revision >= 0x0250),
          m_extended(options.revision >= 0x0200),
          m_version(options.revision >= 0x0200 ? 3 : 2),
          m_image(std::make_shared<SparseImage>(0)) {
        // Physical block 0 holds the metadata file's entry, then its data.
        m_nextPhysical = m_metadata ? 1 + kMetadataBlocks : 0;
    }

    // The file set is allocated first, so it gets block 0 of its partition, where the logical
    // volume descriptor points. Every node gets its blocks before any is written, since a
    // directory records its children's entry blocks. The mirror is allocated after all data, so
    // the partition length is only known after writeMetadataFiles.
    UdfFixture build(Node& root) {
        const std::uint32_t fileSet = allocateMeta(2);
        place(root);
        writeNode(root, root);
        writeFileSet(fileSet, root);
        if (m_metadata) {
            writeMetadataFiles();
        }
        const std::uint64_t partitionBlocks = m_nextPhysical;
        const std::uint64_t last = kPartitionStart + partitionBlocks;
        writeVolumeStructures(partitionBlocks, last);
        m_fixture.image = m_image;
        m_fixture.anchorOffset = 256 * kBlock;
        m_fixture.fileSetOffset = metaOffset(fileSet);
        m_fixture.metadataFileOffset = m_metadata ? physicalOffset(0) : 0;
        m_fixture.metadataMirrorOffset = m_metadata ? physicalOffset(m_mirrorLbn) : 0;
        return m_fixture;
    }

private:
    // Bump allocation: returns the first of blocks new blocks in the physical partition.
    std::uint32_t allocatePhysical(std::uint64_t blocks) {
        const auto lbn = static_cast<std::uint32_t>(m_nextPhysical);
        m_nextPhysical += blocks;
        return lbn;
    }
    // Without a metadata partition, metadata blocks come from the same physical counter.
    std::uint32_t allocateMeta(std::uint64_t blocks) {
        if (!m_metadata) {
            return allocatePhysical(blocks);
        }
        const auto lbn = m_nextMeta;
        m_nextMeta += static_cast<std::uint32_t>(blocks);
        return lbn;
    }
    std::uint64_t physicalOffset(std::uint64_t lbn) const {
        return (kPartitionStart + lbn) * kBlock;
    }
    std::uint64_t metaOffset(std::uint64_t lbn) const {
        // Metadata block n lies at physical block 1 + n, as the metadata file's single extent
        // starts at physical block 1.
        return physicalOffset(m_metadata ? 1 + lbn : lbn);
    }
    std::uint16_t metaReference() const { return m_metadata ? 1 : 0; }

    // Data is embedded when it fits in the entry's block after the fixed part: with extended
    // entries a 1832-byte file fits and a 1833-byte one does not.
    bool embedded(const Node& node) const {
        const std::size_t base = m_extended ? 216 : 176;
        return !node.folder && m_options.embedSmallFiles && node.size + base <= kBlock;
    }

    // Allocates in pre-order: the entry, then the folder's identifier blocks, then the children.
    // An empty or embedded file gets no data blocks.
    void place(Node& node) {
        node.entryLbn = allocateMeta(1);
        if (node.folder) {
            node.directorySize = identifierSize("");
            for (const auto& [name, child] : node.children) {
                node.directorySize += identifierSize(name);
            }
            node.dataLbn = allocateMeta((node.directorySize + kBlock - 1) / kBlock);
            for (auto& [name, child] : node.children) {
                place(child);
            }
        } else if (!embedded(node) && node.size > 0) {
            node.dataLbn = allocatePhysical((node.size + kBlock - 1) / kBlock);
        }
    }

    // Lays out the fixed fields, then the descriptors or embedded data at base. The tag's CRC
    // covers everything from after the tag to the end of that data, and the tag id depends on
    // m_extended.
    Buffer fileEntry(const Node& node, std::uint8_t fileType, std::uint32_t location,
                     const Buffer& descriptors, std::uint16_t adType) {
        const std::size_t base = m_extended ? 216 : 176;
        Buffer b(kBlock);
        put(b, 16 + 4, 4, 2);  // strategy 4
        put(b, 16 + 8, 1, 2);
        b[27] = std::byte{fileType};
        put(b, 34, adType, 2);
        put(b, 36, 0xFFFFFFFF, 4);
        put(b, 40, 0xFFFFFFFF, 4);
        put(b, 44, node.folder ? 0x14A5 : 0x1084, 4);
        put(b, 48, 1, 2);
        put(b, 56, node.folder ? node.directorySize : node.size, 8);
        putTimestamp(b, m_extended ? 92 : 84);
        put(b, m_extended ? 212 : 172, descriptors.size(), 4);
        std::copy(descriptors.begin(), descriptors.end(),
                  b.begin() + static_cast<std::ptrdiff_t>(base));
        seal(b, m_extended ? 266 : 261, m_version, location, base - 16 + descriptors.size());
        return b;
    }

    // Allocation descriptors of a contiguous run; short ones name the entry's partition.
    static Buffer runDescriptors(std::uint64_t size, std::uint32_t lbn, bool longForm) {
        Buffer out;
        // Size 0 gives no descriptors. 0x40000005 bytes gives 0x3FFFF800 at lbn and 0x805 at lbn +
        // 0x7FFFF. Long descriptors leave their partition reference at zero.
        for (std::uint64_t left = size; left > 0;) {
            const std::uint64_t length = std::min(left, kMaxExtent);
            Buffer ad(longForm ? 16 : 8);
            put(ad, 0, length, 4);
            put(ad, 4, lbn, 4);
            out.insert(out.end(), ad.begin(), ad.end());
            lbn += static_cast<std::uint32_t>(length / kBlock);
            left -= length;
        }
        return out;
    }

    // The first identifier names the parent with an empty name; the root passes itself as parent.
    // Folder children get the 0x02 bit, which the parent's 0x0A also carries.
    Buffer directoryBytes(const Node& node, const Node& parent) {
        Buffer out;
        auto add = [&](std::string_view name, const Node& target, std::uint8_t characteristics) {
            const Buffer text = name.empty() ? Buffer{} : cs0(name);
            Buffer fid(identifierSize(name));
            put(fid, 16, 1, 2);
            fid[18] = std::byte{characteristics};
            fid[19] = static_cast<std::byte>(text.size());
            put(fid, 20, kBlock, 4);
            put(fid, 24, target.entryLbn, 4);
            put(fid, 28, metaReference(), 2);
            std::copy(text.begin(), text.end(), fid.begin() + 38);
            // The tag location is the directory block in which this identifier starts.
            const auto location = static_cast<std::uint32_t>(node.dataLbn + out.size() / kBlock);
            seal(fid, 257, m_version, location, fid.size() - 16);
            out.insert(out.end(), fid.begin(), fid.end());
        };
        add("", parent, 0x0A);
        for (const auto& [name, child] : node.children) {
            add(name, child, child.folder ? 0x02 : 0x00);
        }
        return out;
    }

    void writeNode(const Node& node, const Node& parent) {
        Buffer entry;
        // A folder's entry maps its identifiers with short descriptors, so they stay in the
        // entry's own partition.
        if (node.folder) {
            const Buffer fids = directoryBytes(node, parent);
            m_image->write(metaOffset(node.dataLbn), fids);
            m_fixture.directoryOffset[node.path] = metaOffset(node.dataLbn);
            entry = fileEntry(node, 4, node.entryLbn,
                              runDescriptors(fids.size(), node.dataLbn, false), 0);
            for (const auto& [name, child] : node.children) {
                writeNode(child, node);
            }
        } else if (embedded(node)) {
            Buffer data(node.size);
            if (!node.content.empty()) {  // an empty buffer may have no storage to copy to
                std::memcpy(data.data(), node.content.data(), node.content.size());
            }
            entry = fileEntry(node, 5, node.entryLbn, data, 3);
        } else {
            // Data beyond the content, up to node.size, is left unwritten and reads as zeros. With
            // a metadata partition, long descriptors point from the metadata partition back to
            // physical blocks.
            m_image->write(physicalOffset(node.dataLbn), std::as_bytes(std::span(node.content)));
            m_fixture.dataOffset[node.path] = physicalOffset(node.dataLbn);
            entry =
                fileEntry(node, 5, node.entryLbn,
                          runDescriptors(node.size, node.dataLbn, m_metadata), m_metadata ? 1 : 0);
        }
        m_image->write(metaOffset(node.entryLbn), entry);
        m_fixture.entryOffset[node.path] = metaOffset(node.entryLbn);
        m_fixture.entryBlock[node.path] = node.entryLbn;
    }

    // Writes the file set at lbn and its terminator at lbn + 1, the two blocks allocated in build.
    // The root's entry is referenced by block and partition.
    void writeFileSet(std::uint32_t lbn, const Node& root) {
        Buffer b(kBlock);
        putTimestamp(b, 16);
        putDstring(b, 112, 128, m_options.label);
        put(b, 400, kBlock, 4);
        put(b, 404, root.entryLbn, 4);
        put(b, 408, metaReference(), 2);
        seal(b, 256, m_version, lbn, 496);
        m_image->write(metaOffset(lbn), b);
        Buffer terminator(kBlock);
        seal(terminator, 8, m_version, lbn + 1, 496);
        m_image->write(metaOffset(lbn + 1), terminator);
    }

    // The metadata file and its mirror both map the same run from physical block 1, each entry
    // sealed with its own location.
    void writeMetadataFiles() {
        Node file;
        file.folder = false;
        file.size = kMetadataBlocks * kBlock;
        const Buffer run = runDescriptors(file.size, 1, false);
        m_image->write(physicalOffset(0), fileEntry(file, 250, 0, run, 0));
        m_mirrorLbn = allocatePhysical(1);
        m_image->write(physicalOffset(m_mirrorLbn), fileEntry(file, 251, m_mirrorLbn, run, 0));
    }

    // A 6-byte map for the physical partition, plus, with metadata, a 64-byte map that names the
    // metadata file at block 0 and the mirror at m_mirrorLbn.
    Buffer partitionMaps() const {
        Buffer maps(6);
        maps[0] = std::byte{1};
        maps[1] = std::byte{6};
        put(maps, 2, 1, 2);
        if (m_metadata) {
            Buffer meta(64);
            meta[0] = std::byte{2};
            meta[1] = std::byte{64};
            putText(meta, 5, "*UDF Metadata Partition");
            put(meta, 28, m_options.revision, 2);
            put(meta, 36, 1, 2);
            put(meta, 40, 0, 4);
            put(meta, 44, m_mirrorLbn, 4);
            put(meta, 48, 0xFFFFFFFF, 4);
            put(meta, 52, 32, 4);
            put(meta, 56, 32, 2);
            maps.insert(maps.end(), meta.begin(), meta.end());
        }
        return maps;
    }

    // Writes four descriptors in blocks first to first+3. The partition descriptor gives the
    // partition's start and length, and the logical volume descriptor points at the file set's two
    // blocks at block 0 of partition metaReference(). Only the sequence at 32 is recorded in the
    // fixture.
    void writeSequence(std::uint64_t first, std::uint64_t partitionBlocks) {
        Buffer primary(kBlock);
        put(primary, 16, 1, 4);
        putDstring(primary, 24, 32, m_options.label);
        seal(primary, 1, m_version, static_cast<std::uint32_t>(first), 496);
        m_image->write(first * kBlock, primary);

        Buffer partition(kBlock);
        put(partition, 16, 2, 4);
        put(partition, 20, 1, 2);
        putText(partition, 25, m_extended ? "+NSR03" : "+NSR02");
        put(partition, 184, 1, 4);
        put(partition, 188, kPartitionStart, 4);
        put(partition, 192, partitionBlocks, 4);
        seal(partition, 5, m_version, static_cast<std::uint32_t>(first + 1), 496);
        m_image->write((first + 1) * kBlock, partition);

        const Buffer maps = partitionMaps();
        Buffer logical(kBlock);
        put(logical, 16, 3, 4);
        putDstring(logical, 84, 128, m_options.label);
        put(logical, 212, kBlock, 4);
        putText(logical, 217, "*OSTA UDF Compliant");
        put(logical, 248, 2 * kBlock, 4);
        put(logical, 252, 0, 4);
        put(logical, 256, metaReference(), 2);
        put(logical, 264, maps.size(), 4);
        put(logical, 268, m_metadata ? 2 : 1, 4);
        std::copy(maps.begin(), maps.end(), logical.begin() + 440);
        seal(logical, 6, m_version, static_cast<std::uint32_t>(first + 2), 424 + maps.size());
        m_image->write((first + 2) * kBlock, logical);
        if (first == 32) {
            m_fixture.logicalVolumeOffset = (first + 2) * kBlock;
        }

        Buffer terminator(kBlock);
        seal(terminator, 8, m_version, static_cast<std::uint32_t>(first + 3), 496);
        m_image->write((first + 3) * kBlock, terminator);
    }

    // Both anchors point to the sequences at 32 and 48, each 16 blocks long.
    void writeAnchor(std::uint64_t sector) {
        Buffer b(kBlock);
        put(b, 16, 16 * kBlock, 4);
        put(b, 20, 32, 4);
        put(b, 24, 16 * kBlock, 4);
        put(b, 28, 48, 4);
        seal(b, 2, m_version, static_cast<std::uint32_t>(sector), 496);
        m_image->write(sector * kBlock, b);
    }

    // Recognition descriptors go in blocks 16 to 18, then two copies of the descriptor sequence
    // and two anchors. last is the block right after the partition; the image is sized so that
    // last is its final block.
    void writeVolumeStructures(std::uint64_t partitionBlocks, std::uint64_t last) {
        const char* ids[] = {"BEA01", m_extended ? "NSR03" : "NSR02", "TEA01"};
        for (int i = 0; i < 3; ++i) {
            Buffer vsd(kBlock);
            putText(vsd, 1, ids[i]);
            vsd[6] = std::byte{1};
            m_image->write((16 + static_cast<std::uint64_t>(i)) * kBlock, vsd);
        }
        writeSequence(32, partitionBlocks);
        writeSequence(48, partitionBlocks);
        writeAnchor(256);
        writeAnchor(last);
        m_image->resize((last + 1) * kBlock);
    }

    UdfFixtureOptions m_options;
    bool m_metadata;
    bool m_extended;
    std::uint16_t m_version;
    std::shared_ptr<SparseImage> m_image;
    std::uint64_t m_nextPhysical = 0;
    std::uint32_t m_nextMeta = 0;
    std::uint32_t m_mirrorLbn = 0;
    UdfFixture m_fixture;
};

// Walks or creates each folder named before a slash and returns the last one: "a/b/c.txt" makes
// "a" and "a/b" and returns "a/b". A path with no slash returns root.
Node& folderFor(Node& root, const std::string& path) {
    Node* node = &root;
    std::size_t start = 0;
    for (std::size_t slash; (slash = path.find('/', start)) != std::string::npos;
         start = slash + 1) {
        const std::string name = path.substr(start, slash - start);
        Node& child = node->children[name];
        child.path = path.substr(0, slash);
        node = &child;
    }
    return *node;
}

}  // namespace

UdfFixture buildUdfFixture(const std::vector<FixtureEntry>& tree,
                           const UdfFixtureOptions& options) {
    Node root;
    for (const auto& entry : tree) {
        Node& parent = folderFor(root, entry.path);
        // rfind gives npos for a name without a slash, and npos + 1 wraps to 0, so the whole path
        // is used as the name.
        Node& node = parent.children[entry.path.substr(entry.path.rfind('/') + 1)];
        node.path = entry.path;
        node.folder = entry.folder;
        node.content = entry.content;
        // A declared size larger than the content gives a file whose tail reads as zeros.
        node.size = std::max<std::uint64_t>(entry.size, entry.content.size());
    }
    return Builder(options).build(root);
}

// Recomputes the tag at offset from the id, location and CRC length already stored there and the
// current body, so a test can edit a descriptor and keep its tag valid.
void resealTag(SparseImage& image, std::uint64_t offset) {
    auto tag = image.bytesAt(offset, 16);
    const std::size_t crcLength =
        static_cast<std::size_t>(tag[10]) | static_cast<std::size_t>(tag[11]) << 8;
    auto descriptor = image.bytesAt(offset, 16 + crcLength);
    const auto id = static_cast<std::uint16_t>(static_cast<unsigned>(tag[0]) |
                                               static_cast<unsigned>(tag[1]) << 8);
    const auto version = static_cast<std::uint16_t>(tag[2]);
    const auto location = static_cast<std::uint32_t>(
        static_cast<unsigned>(tag[12]) | static_cast<unsigned>(tag[13]) << 8 |
        static_cast<unsigned>(tag[14]) << 16 | static_cast<unsigned>(tag[15]) << 24);
    seal(descriptor, id, version, location, crcLength);
    image.write(offset, descriptor);
}

}  // namespace lodestack::discfs::testing
