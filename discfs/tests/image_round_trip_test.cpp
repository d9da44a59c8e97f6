// Images written by our own image builder, read back through discfs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "discfs/disc_file_system.h"
#include "discfs/tests/support/sparse_image.h"
#include "discfs/tests/support/tree_snapshot.h"
#include "recorder/image/image_builder.h"

namespace lodestack::discfs {
namespace {

namespace stdfs = std::filesystem;
using image::FileSystemKind;
using image::UdfRevision;

// Image and file times differ, so a stat shows which of the two a file carries.
constexpr std::int64_t kImageTime = 1706741999;
constexpr std::int64_t kFileTime = 1600000000;

struct Source {
    std::string discPath;
    std::string content;  // files only
    bool folder = false;
};

// Blocks of zeros are not stored, so an image of a sparse source stays small.
std::shared_ptr<testing::SparseImage> streamToMemory(image::ImageStream& stream) {
    // The image takes the stream's full size up front; blocks never written read back as zeros.
    auto out = std::make_shared<testing::SparseImage>(stream.size());
    std::vector<std::byte> chunk(1 << 20);
    std::uint64_t offset = 0;
    for (;;) {
        auto got = stream.read(chunk);
        EXPECT_TRUE(got) << (got ? "" : got.error().message);
        // Stops on a failed read or on a read of zero bytes, which marks the end of the stream.
        if (!got || *got == 0) {
            break;
        }
        // Splits the chunk into 2048-byte blocks, the last one shorter when the read returned less
        // than a whole block.
        for (std::size_t at = 0; at < *got; at += 2048) {
            const auto block = std::span(chunk).subspan(at, std::min<std::size_t>(2048, *got - at));
            if (std::any_of(block.begin(), block.end(),
                            [](std::byte b) { return b != std::byte{0}; })) {
                out->write(offset + at, block);
            }
        }
        // offset is the stream position of the chunk's first byte, so offset + at places each
        // block.
        offset += *got;
    }
    // The stream must give exactly its declared size, no more and no less.
    EXPECT_EQ(offset, stream.size());
    return out;
}

struct Built {
    std::shared_ptr<testing::SparseImage> image;
    std::map<std::string, std::string> expected;
};

// Writes each file's content under LODESTACK_HOME/sources, points a tree entry at it and builds
// the map a snapshot of the disc should equal. The image is left null when the stream cannot be
// made.
Built build(const std::vector<Source>& sources, const image::ImageOptions& options) {
    const auto root = stdfs::path(std::getenv("LODESTACK_HOME")) / "sources";
    std::vector<image::TreeEntry> tree;
    Built built;
    for (const auto& source : sources) {
        image::TreeEntry entry;
        entry.discPath = source.discPath;
        entry.isFolder = source.folder;
        entry.mtimeSeconds = kFileTime;
        for (auto parent = stdfs::path(source.discPath).parent_path(); !parent.empty();
             parent = parent.parent_path()) {
            built.expected[parent.string()] = testing::kFolderMark;
        }
        built.expected[source.discPath] = source.folder ? testing::kFolderMark : source.content;
        // Folders have no source file and keep size 0.
        if (!source.folder) {
            const stdfs::path file = root / source.discPath;
            stdfs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << source.content;
            entry.source = file.string();
            entry.size = source.content.size();
        }
        tree.push_back(std::move(entry));
    }
    auto stream = image::makeImageStream(tree, options);
    EXPECT_TRUE(stream) << stream.error().message;
    if (stream) {
        built.image = streamToMemory(**stream);
    }
    return built;
}

// The sources cover non-Latin names, an empty file and folder, deep nesting, a file over 700000
// bytes and names with and without dots, plus 300 files in one folder.
std::vector<Source> sampleSources() {
    std::vector<Source> sources{
        {"home/ann/Ünïcødé €.txt", "unicode"},
        {"home/ann/日本語.txt", "japanese"},
        {"home/ann/empty.bin", ""},
        {"home/ann/empty folder", "", true},
        {"a/b/c/d/e/f/g/h/i/j/k/l/deep.txt", "deep"},
        {"home/ann/large.bin", std::string(700'000, 'L') + "end"},
        // Joliet records these as "SHA256SUMS." and "ends in a dot.." ; a folder gets no ".".
        {"home/ann/SHA256SUMS", "no extension"},
        {"home/ann/ends in a dot.", "trailing dot"},
        {"home/folder./inside.txt", "in a folder whose name ends in a dot"},
    };
    // Each file's content is its own number, so a swapped entry would be seen.
    for (int i = 0; i < 300; ++i) {
        sources.push_back({"many/file" + std::to_string(i) + ".txt", std::to_string(i)});
    }
    return sources;
}

struct KindCase {
    const char* name;
    FileSystemKind kind;
    UdfRevision revision;
};

class RoundTrip : public ::testing::TestWithParam<KindCase> {};

TEST_P(RoundTrip, DiscfsReadsBackEveryFileAndFolder) {
    image::ImageOptions options;
    options.kind = GetParam().kind;
    options.udfRevision = GetParam().revision;
    options.volumeLabel = "ROUNDTRIP";
    options.timestamp = kImageTime;
    auto built = build(sampleSources(), options);
    ASSERT_TRUE(built.image);
    auto fileSystem = openFileSystem(built.image);
    ASSERT_TRUE(fileSystem) << fileSystem.error().message;
    EXPECT_EQ((*fileSystem)->volumeLabel(), "ROUNDTRIP");
    // Pieces of 4096 bytes, so reads of large.bin run across many blocks.
    auto files = testing::snapshot(**fileSystem, 4096);
    ASSERT_TRUE(files) << files.error().message;
    EXPECT_EQ(*files, built.expected);
    if (GetParam().kind == FileSystemKind::Udf) {  // our ISO images carry the image's time
        auto stat = (*fileSystem)->stat("home/ann/large.bin");
        ASSERT_TRUE(stat);
        // Under UDF the file keeps its own time, not the image's.
        EXPECT_EQ(stat->mtimeSeconds, kFileTime);
    }
}

// Each case name becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RoundTrip,
    ::testing::Values(
        KindCase{"Udf102", FileSystemKind::Udf, UdfRevision::R102},
        KindCase{"Udf150", FileSystemKind::Udf, UdfRevision::R150},
        KindCase{"Udf201", FileSystemKind::Udf, UdfRevision::R201},
        KindCase{"Udf250", FileSystemKind::Udf, UdfRevision::R250},
        KindCase{"Udf260", FileSystemKind::Udf, UdfRevision::R260},
        KindCase{"Iso9660L1Joliet", FileSystemKind::Iso9660L1Joliet, UdfRevision::R102},
        KindCase{"Iso9660L2Joliet", FileSystemKind::Iso9660L2Joliet, UdfRevision::R102}),
    [](const auto& info) { return std::string(info.param.name); });

// A sparse source of 4.5 GiB: the image holds it in several extents past 4 GiB.
TEST(RoundTrip, ReadsAFileLargerThanFourGibibytes) {
    // 9 << 29 is 4831838208 bytes, 4.5 GiB; the extra 5 bytes hold the tail text.
    constexpr std::uint64_t kSize = (9ull << 29) + 5;
    const auto source = stdfs::path(std::getenv("LODESTACK_HOME")) / "big.bin";
    {
        std::ofstream out(source, std::ios::binary);
        // Seeking past the end and writing gives a file of kSize whose earlier bytes read as
        // zeros.
        out.seekp(static_cast<std::streamoff>(kSize - 5));
        out << "tail!";
    }
    image::TreeEntry entry;
    entry.discPath = "big.bin";
    entry.source = source;
    entry.size = kSize;
    image::ImageOptions options;
    options.udfRevision = UdfRevision::R260;
    options.volumeLabel = "BIG";
    auto stream = image::makeImageStream({entry}, options);
    ASSERT_TRUE(stream) << stream.error().message;
    // Only blocks with a nonzero byte are kept, so the 4.5 GiB image costs little memory.
    auto fileSystem = openFileSystem(streamToMemory(**stream));
    ASSERT_TRUE(fileSystem) << fileSystem.error().message;
    auto file = (*fileSystem)->openFile("big.bin");
    ASSERT_TRUE(file) << file.error().message;
    ASSERT_EQ((*file)->size(), kSize);
    std::string bytes(16, '?');
    // Only 7 bytes remain from kSize - 7, so got is 7: two zero bytes, then "tail!".
    auto got = (*file)->read(kSize - 7, std::as_writable_bytes(std::span(bytes)));
    ASSERT_TRUE(got) << got.error().message;
    EXPECT_EQ(bytes.substr(0, *got), std::string(2, '\0') + "tail!");
}

}  // namespace
}  // namespace lodestack::discfs
