/*
 * Checks that damaged discs give errors rather than crashes or wrong data. Each UDF case builds a
 * small image of three files through the fixture at the given UDF revision. Each ISO case writes a
 * small tree to an image with xorriso and its Joliet extension. A named mutation is then applied
 * to the image. A case passes when opening fails with a message, or when opening succeeds but the
 * snapshot of the whole tree fails. Most UDF mutations go through patch, which reseals the
 * descriptor tag, so the reader meets the bad value and not a checksum error.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "discfs/disc_file_system.h"
#include "discfs/tests/support/tree_snapshot.h"
#include "discfs/tests/support/udf_fixture.h"

namespace lodestack::discfs {
namespace {

using testing::SparseImage;
using testing::UdfFixture;

constexpr std::uint64_t kBlock = 2048;
// The tests take the partition to start at block 257 of the fixture's image.
constexpr std::uint64_t kPartitionStart = 257 * kBlock;

// Writes the low `bytes` bytes of value little-endian: value 0x2E2E with 2 bytes gives two '.'
// characters.
void putLe(SparseImage& image, std::uint64_t offset, std::uint64_t value, int bytes) {
    std::vector<std::byte> b(static_cast<std::size_t>(bytes));
    for (int i = 0; i < bytes; ++i) {
        b[static_cast<std::size_t>(i)] = static_cast<std::byte>(value >> (8 * i));
    }
    image.write(offset, b);
}

// Changes a field of the descriptor at `descriptor` and keeps its tag valid, so the
// reader meets the bad value itself rather than a checksum error.
void patch(SparseImage& image, std::uint64_t descriptor, std::size_t field, std::uint64_t value,
           int bytes) {
    putLe(image, descriptor + field, value, bytes);
    testing::resealTag(image, descriptor);
}

// Offset of the file identifier of `name` in its folder's directory data.
std::uint64_t identifierOf(const UdfFixture& fixture, const std::string& folder,
                           const std::string& name) {
    // Walks the identifiers in recording order from the start of the folder's data until the name
    // matches. Byte 19 is the identifier length; its first byte, at 38, is skipped as the
    // compression byte, so names are compared as 8-bit text.
    std::uint64_t at = fixture.directoryOffset.at(folder);
    for (;;) {
        const auto fixed = fixture.image->bytesAt(at, 38);
        const auto nameLength = std::to_integer<std::size_t>(fixed[19]);
        const auto recorded = fixture.image->bytesAt(at + 39, nameLength > 0 ? nameLength - 1 : 0);
        if (std::string(reinterpret_cast<const char*>(recorded.data()), recorded.size()) == name) {
            return at;
        }
        // Each identifier is padded to a multiple of 4: "hello.txt" recorded in 10 bytes advances
        // (38 + 10 + 3) / 4 * 4 = 48 bytes.
        at += (38 + nameLength + 3) / 4 * 4;
    }
}

std::uint32_t dataBlock(const UdfFixture& fixture, const std::string& path) {
    // Gives a partition-relative block number: data at byte 600 * 2048 lies in block 343.
    return static_cast<std::uint32_t>((fixture.dataOffset.at(path) - kPartitionStart) / kBlock);
}

struct UdfDamage {
    const char* name;
    std::uint16_t revision;
    std::function<void(UdfFixture&)> apply;
};

void PrintTo(const UdfDamage& damage, std::ostream* out) {
    *out << damage.name;
}

const UdfDamage kUdfDamages[] = {
    {"TruncatedImage", 0x0201,
     [](UdfFixture& f) { f.image->resize(f.dataOffset.at("dir/sub/file.txt")); }},
    {"NoAnchor", 0x0201,
     [](UdfFixture& f) {
         // The image's last block is cleared along with the anchor block, so an anchor read from
         // the end of the image is gone too.
         const std::vector<std::byte> zeros(kBlock);
         f.image->write(f.anchorOffset, zeros);
         f.image->write(f.image->size() - kBlock, zeros);
     }},
    {"FileSetCrcWrong", 0x0201,
     [](UdfFixture& f) { putLe(*f.image, f.fileSetOffset + 300, 0x55, 1); }},
    {"IdentifierLongerThanDirectory", 0x0201,
     [](UdfFixture& f) { patch(*f.image, identifierOf(f, "", "hello.txt"), 36, 2000, 2); }},
    {"FolderIsItsOwnAncestor", 0x0201,
     [](UdfFixture& f) {
         // Points the identifier of "sub" back at the entry of "dir", its own parent, so walking
         // down never ends.
         patch(*f.image, identifierOf(f, "dir", "sub"), 24, f.entryBlock.at("dir"), 4);
     }},
    {"FolderLinksBackToRoot", 0x0250,
     [](UdfFixture& f) {
         // At revision 2.50 the same kind of loop is made one level up: "dir" points at the root's
         // entry.
         patch(*f.image, identifierOf(f, "", "dir"), 24, f.entryBlock.at(""), 4);
     }},
    {"ExtentPastPartition", 0x0201,
     [](UdfFixture& f) { patch(*f.image, f.entryOffset.at("hello.txt"), 216 + 4, 0x7FFFFFF0, 4); }},
    {"SizeBeyondExtents", 0x0102,
     [](UdfFixture& f) { patch(*f.image, f.entryOffset.at("hello.txt"), 56, 1ull << 62, 8); }},
    {"HugeDirectory", 0x0201,
     [](UdfFixture& f) { patch(*f.image, f.entryOffset.at("dir"), 56, 1ull << 40, 8); }},
    {"DescriptorsPastEntry", 0x0201,
     [](UdfFixture& f) { patch(*f.image, f.entryOffset.at("hello.txt"), 212, 0xFFFFFFF0, 4); }},
    {"EndlessPartitionMaps", 0x0201,
     [](UdfFixture& f) { patch(*f.image, f.logicalVolumeOffset, 268, 0xFFFFFFFF, 4); }},
    {"MapTableBeyondBlock", 0x0250,
     [](UdfFixture& f) { patch(*f.image, f.logicalVolumeOffset, 264, 0xFFFFFFFF, 4); }},
    {"AllocationExtentLoop", 0x0201,
     [](UdfFixture& f) {
         // The entry's first allocation descriptor at 216 becomes a pointer to more descriptors,
         // placed in the file's own data block.
         const std::uint32_t block = dataBlock(f, "hello.txt");
         patch(*f.image, f.entryOffset.at("hello.txt"), 216, 0xC0000000u | kBlock, 4);
         // The file's data block becomes an allocation extent that continues in itself.
         const std::uint64_t aed = kPartitionStart + block * kBlock;
         // The cleared block gets a descriptor whose single 8-byte entry at 24 points at the same
         // block again, so following the chain would repeat forever; resealing keeps its tag
         // valid.
         f.image->write(aed, std::vector<std::byte>(kBlock));
         putLe(*f.image, aed, 258, 2);
         putLe(*f.image, aed + 10, 8 + 8, 2);
         putLe(*f.image, aed + 12, block, 4);
         putLe(*f.image, aed + 20, 8, 4);
         putLe(*f.image, aed + 24, 0xC0000000u | kBlock, 4);
         putLe(*f.image, aed + 28, block, 4);
         testing::resealTag(*f.image, aed);
     }},
    {"NameWithSlash", 0x0201,
     [](UdfFixture& f) { patch(*f.image, identifierOf(f, "", "hello.txt"), 38 + 1 + 5, '/', 1); }},
    {"NameDotDot", 0x0201,
     [](UdfFixture& f) { patch(*f.image, identifierOf(f, "", "xy"), 39, 0x2E2E, 2); }},
    {"UnknownNameCompression", 0x0201,
     [](UdfFixture& f) { patch(*f.image, identifierOf(f, "", "hello.txt"), 38, 7, 1); }},
    {"BothMetadataFilesLost", 0x0260,
     [](UdfFixture& f) {
         const std::vector<std::byte> zeros(kBlock);
         // With both the metadata file and its mirror cleared, no copy is left to read the
         // metadata partition from.
         f.image->write(f.metadataFileOffset, zeros);
         f.image->write(f.metadataMirrorOffset, zeros);
     }},
    {"RootIsAFile", 0x0201, [](UdfFixture& f) { patch(*f.image, f.entryOffset.at(""), 27, 5, 1); }},
};

class DamagedUdf : public ::testing::TestWithParam<UdfDamage> {};

TEST_P(DamagedUdf, GivesAnErrorInsteadOfACrashOrWrongData) {
    auto fixture = testing::buildUdfFixture({{"hello.txt", false, "hello world"},
                                             {"xy", false, "2"},
                                             {"dir/sub/file.txt", false, "inner"}},
                                            {GetParam().revision});
    // Each case starts from a fresh image, so mutations never add up.
    GetParam().apply(fixture);
    auto fileSystem = openFileSystem(fixture.image);
    if (!fileSystem) {
        EXPECT_FALSE(fileSystem.error().message.empty());
        return;
    }
    auto files = testing::snapshot(**fileSystem);
    // Opening succeeded, so the damage must surface while the snapshot walks the tree.
    ASSERT_FALSE(files) << "the damage went unnoticed";
    EXPECT_FALSE(files.error().message.empty());
}

INSTANTIATE_TEST_SUITE_P(Mutations, DamagedUdf, ::testing::ValuesIn(kUdfDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DamagedUdf, ALoopIsNamedAsSuch) {
    auto fixture = testing::buildUdfFixture({{"dir/sub/file.txt", false, "x"}}, {0x0201});
    // Points "sub" at the root entry; listing "dir/sub" must then fail with ELOOP specifically,
    // not with any other error.
    patch(*fixture.image, identifierOf(fixture, "dir", "sub"), 24, fixture.entryBlock.at(""), 4);
    auto fileSystem = openFileSystem(fixture.image);
    ASSERT_TRUE(fileSystem);
    auto listing = (*fileSystem)->listFolder("dir/sub");
    ASSERT_FALSE(listing);
    EXPECT_EQ(listing.error().code, ELOOP);
}

// ---- ISO9660 / Joliet images made by xorriso, then damaged ----

std::uint64_t le32(const std::vector<std::byte>& b, std::size_t at) {
    // Reads the little-endian half of an ISO9660 both-endian field.
    return std::uint64_t{std::to_integer<std::uint8_t>(b[at])} |
           std::uint64_t{std::to_integer<std::uint8_t>(b[at + 1])} << 8 |
           std::uint64_t{std::to_integer<std::uint8_t>(b[at + 2])} << 16 |
           std::uint64_t{std::to_integer<std::uint8_t>(b[at + 3])} << 24;
}

struct IsoImage {
    std::shared_ptr<SparseImage> image;
    std::uint64_t joliet = 0;      // the Joliet descriptor
    std::uint64_t jolietRoot = 0;  // the Joliet root directory

    // The Joliet record of an ASCII name in the directory at `directory`.
    std::uint64_t record(std::uint64_t directory, std::string_view name) const {
        // Only the directory's first sector is searched. A name is built from the low byte of each
        // big-endian UTF-16 unit, so "a.txt" is read from bytes 34, 36, 38, 40 and 42 after the
        // record start.
        const auto bytes = image->bytesAt(directory, kBlock);
        for (std::size_t at = 0; bytes[at] != std::byte{0};
             at += std::to_integer<std::size_t>(bytes[at])) {
            std::string ascii;
            const auto length = std::to_integer<std::size_t>(bytes[at + 32]);
            for (std::size_t i = 1; i < length; i += 2) {
                ascii += static_cast<char>(bytes[at + 33 + i]);
            }
            if (ascii == name) {
                return directory + at;
            }
        }
        ADD_FAILURE() << "no record " << name;
        return 0;
    }
    std::uint64_t extentOf(std::uint64_t record) const {
        return le32(image->bytesAt(record + 2, 4), 0) * kBlock;
    }
};

// Writes a 32-bit value in both byte orders, little-endian then big-endian, so the reader sees it
// whichever half it reads.
void putBoth(SparseImage& image, std::uint64_t offset, std::uint32_t value) {
    putLe(image, offset, value, 4);
    std::vector<std::byte> be(4);
    for (int i = 0; i < 4; ++i) {
        be[static_cast<std::size_t>(i)] = static_cast<std::byte>(value >> (8 * (3 - i)));
    }
    image.write(offset + 4, be);
}

IsoImage buildIso() {
    // LODESTACK_HOME serves as the work folder: the tree and the image are both written under it.
    const auto home = std::filesystem::path(std::getenv("LODESTACK_HOME"));
    const auto tree = home / "iso-tree";
    std::filesystem::create_directories(tree / "dir" / "sub");
    std::ofstream(tree / "a.txt") << "alpha";
    std::ofstream(tree / "dir" / "sub" / "b.txt") << "beta";
    const auto path = home / "damaged.iso";
    // -J adds the Joliet tree, which the reader prefers and which all the mutations target.
    const std::string command =
        "xorriso -as mkisofs -J -o '" + path.string() + "' '" + tree.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> raw((std::istreambuf_iterator<char>(in)), {});
    IsoImage iso{std::make_shared<SparseImage>(0)};
    iso.image->write(0, std::as_bytes(std::span(raw)));
    // Takes the first descriptor of type 2, the supplementary one that -J adds, and finds its root
    // extent through the root record at byte 156.
    for (std::uint64_t sector = 16;; ++sector) {
        const auto descriptor = iso.image->bytesAt(sector * kBlock, kBlock);
        if (descriptor[0] == std::byte{2}) {
            iso.joliet = sector * kBlock;
            iso.jolietRoot = le32(descriptor, 156 + 2) * kBlock;
            break;
        }
    }
    return iso;
}

struct IsoDamage {
    const char* name;
    std::function<void(IsoImage&)> apply;
};

void PrintTo(const IsoDamage& damage, std::ostream* out) {
    *out << damage.name;
}

const IsoDamage kIsoDamages[] = {
    {"TruncatedBeforeDirectories",
     [](IsoImage& iso) { iso.image->resize(iso.joliet + 3 * kBlock); }},
    {"RootPastTheEnd",
     [](IsoImage& iso) { putBoth(*iso.image, iso.joliet + 156 + 2, 0x7FFFFFF0); }},
    {"HugeRootDirectory",
     [](IsoImage& iso) { putBoth(*iso.image, iso.joliet + 156 + 10, 0xFFFFFFF0); }},
    {"FolderLinksBackToRoot",
     [](IsoImage& iso) {
         // Points "dir" at the root's extent, so the tree contains itself.
         const auto dir = iso.record(iso.jolietRoot, "dir");
         putBoth(*iso.image, dir + 2, static_cast<std::uint32_t>(iso.jolietRoot / kBlock));
     }},
    {"NameWithSlash",
     [](IsoImage& iso) {
         // Byte 36 is the low byte of the name's second unit, turning "a.txt" into "a/txt".
         putLe(*iso.image, iso.record(iso.jolietRoot, "a.txt") + 33 + 3, '/', 1);
     }},
    {"DirectorySizeCutsARecord",
     [](IsoImage& iso) { putBoth(*iso.image, iso.joliet + 156 + 10, 80); }},
    {"DanglingMultiExtentRecord",
     [](IsoImage& iso) { putLe(*iso.image, iso.record(iso.jolietRoot, "dir") + 25, 0x82, 1); }},
    {"FileDataPastTheEnd",
     [](IsoImage& iso) {
         // Moves the data of a.txt far past the end of the image.
         putBoth(*iso.image, iso.record(iso.jolietRoot, "a.txt") + 2, 0x7FFFFFF0);
     }},
};

class DamagedIso : public ::testing::TestWithParam<IsoDamage> {};

TEST_P(DamagedIso, GivesAnErrorInsteadOfACrashOrWrongData) {
    auto iso = buildIso();
    GetParam().apply(iso);
    auto fileSystem = openFileSystem(iso.image);
    if (!fileSystem) {
        EXPECT_FALSE(fileSystem.error().message.empty());
        return;
    }
    auto files = testing::snapshot(**fileSystem);
    // Unlike the UDF cases, only the failure is checked here, not that it carries a message.
    ASSERT_FALSE(files) << "the damage went unnoticed";
}

INSTANTIATE_TEST_SUITE_P(Mutations, DamagedIso, ::testing::ValuesIn(kIsoDamages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lodestack::discfs
