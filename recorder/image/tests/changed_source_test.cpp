// A source that changes between planning and streaming must fail the stream with its
// name, never put padded or cut bytes on the disc.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "recorder/image/image_builder.h"
#include "recorder/image/tests/image_test_support.h"

namespace lodestack::image::test {
namespace {

using ::testing::HasSubstr;

constexpr std::size_t kSourceBytes = 32 << 20;  // far more than libisofs reads ahead
constexpr std::size_t kChunk = 600 << 10;       // the first read ends before the file data

struct Change {
    const char* name;
    std::size_t plannedBytes;
    std::function<void(const std::filesystem::path&)> beforeStreaming;
    std::function<void(const std::filesystem::path&)> afterFirstRead;
};

const Change kChanges[] = {
    {"vanished", kSourceBytes, [](const auto& p) { std::filesystem::remove(p); }, nullptr},
    {"grew", kSourceBytes, [](const auto& p) { std::filesystem::resize_file(p, kSourceBytes + 1); },
     nullptr},
    {"shrank", kSourceBytes,
     [](const auto& p) { std::filesystem::resize_file(p, kSourceBytes - 1); }, nullptr},
    {"shrank while streaming", kSourceBytes, nullptr,
     [](const auto& p) { std::filesystem::resize_file(p, 1000); }},
    {"grew while streaming", kSourceBytes, nullptr,
     [](const auto& p) { std::filesystem::resize_file(p, kSourceBytes * 2); }},
    // An empty file has no data to read, yet it is held to its plan too.
    {"empty file vanished", 0, [](const auto& p) { std::filesystem::remove(p); }, nullptr},
    {"empty file grew", 0, [](const auto& p) { std::filesystem::resize_file(p, 10); }, nullptr},
};

struct Format {
    const char* name;
    FileSystemKind kind;
    UdfRevision revision;
    bool hashed = false;  // files hashed on the second thread as they stream
};

const Format kFormats[] = {
    {"UDF 1.02", FileSystemKind::Udf, UdfRevision::R102},
    {"UDF 2.50", FileSystemKind::Udf, UdfRevision::R250},
    {"UDF 1.02 hashed", FileSystemKind::Udf, UdfRevision::R102, true},
    {"ISO9660 Joliet", FileSystemKind::Iso9660L2Joliet, UdfRevision::R102},
};

TEST(ChangedSource, StreamFailsNamingTheFile) {
    for (const Format& format : kFormats) {
        for (const Change& change : kChanges) {
            SCOPED_TRACE(std::string(format.name) + ", " + change.name);
            const auto source = testFolder() / "source folder" / "changing.bin";
            writeFile(source, std::string(change.plannedBytes, 'c'));
            ImageOptions options;
            options.kind = format.kind;
            options.udfRevision = format.revision;
            std::vector<FileDigest> digests;
            if (format.hashed) {
                options.fileDigests = &digests;
            }
            const TreeEntry planned = fileEntry("changing.bin", source);
            // libisofs starts reading as soon as the stream exists.
            if (change.beforeStreaming) {
                change.beforeStreaming(source);
            }
            auto stream = makeImageStream({planned}, options);
            ASSERT_TRUE(stream.ok());

            std::vector<std::byte> buffer(kChunk);
            Result<std::size_t> got = (*stream)->read(buffer);
            if (change.afterFirstRead) {
                change.afterFirstRead(source);
            }
            while (got.ok() && *got > 0) {
                got = (*stream)->read(buffer);
            }

            ASSERT_FALSE(got.ok()) << "the image ended as if nothing had changed";
            EXPECT_THAT(got.error().message, HasSubstr(source.string()));
            if (format.hashed) {
                EXPECT_FALSE((*stream)->read(buffer).ok()) << "a failed stream stays failed";
                stream->reset();  // the hasher's thread ends without a digest of the file
                EXPECT_TRUE(digests.empty());
            }
        }
    }
}

}  // namespace
}  // namespace lodestack::image::test
