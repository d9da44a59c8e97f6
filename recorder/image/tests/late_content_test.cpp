// A file whose bytes are made only once every other file has streamed, and the digests
// the image takes of every file on the way, on UDF and on Joliet (libisofs).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/checksums/checksums.h"
#include "recorder/image/image_builder.h"
#include "recorder/image/tests/image_test_support.h"
#include "tests/support/files.h"

namespace lodestack::image {
namespace {

struct HashedKind {
    const char* name;
    FileSystemKind kind;
    UdfRevision udfRevision;
};
const HashedKind kHashedKinds[] = {
    {"UDF 1.02", FileSystemKind::Udf, UdfRevision::R102},
    {"UDF 2.50", FileSystemKind::Udf, UdfRevision::R250},
    {"Joliet level 1", FileSystemKind::Iso9660L1Joliet, UdfRevision::R102},
    {"Joliet level 2", FileSystemKind::Iso9660L2Joliet, UdfRevision::R102},
};

TEST(LateContent, IsMadeAfterEveryFileWasHashedAndHeldToItsPlannedSize) {
    const auto folder = test::testFolder();
    test::writeFile(folder / "a", std::string(5000, 'a'));
    test::writeFile(folder / "z", std::string(70000, 'z'));
    test::writeFile(folder / "b", std::string((3 << 20) + 5, 'b'));  // several hash buffers
    test::writeFile(folder / "c", std::string(3000, 'c'));           // while b may still be hashed
    test::writeFile(folder / "empty", "");
    test::writeFile(folder / "r", std::string(4000, 'r'));  // at the root beside the late file
    for (const HashedKind& kind : kHashedKinds) {
        for (const std::size_t made : {std::size_t{10}, std::size_t{9}}) {
            SCOPED_TRACE(std::string(kind.name) + ", made " + std::to_string(made));
            std::vector<FileDigest> digests;
            std::size_t digestsWhenMade = 0;
            TreeEntry late;
            late.discPath = "list";
            late.size = 10;
            late.lateContent = [&]() -> Result<std::string> {
                digestsWhenMade = digests.size();
                return std::string(made, 'L');
            };
            // The late file is numbered before most others: its data must still come last.
            std::vector<TreeEntry> tree = {late,
                                           test::fileEntry("d/z", folder / "z"),
                                           test::fileEntry("d/a", folder / "a"),
                                           test::fileEntry("d/b", folder / "b"),
                                           test::fileEntry("d/c", folder / "c"),
                                           test::fileEntry("e", folder / "empty"),
                                           test::fileEntry("r", folder / "r")};
            ImageOptions options;
            options.kind = kind.kind;
            options.udfRevision = kind.udfRevision;
            options.fileDigests = &digests;
            auto stream = makeImageStream(tree, options);
            ASSERT_TRUE(stream) << stream.error().message;
            const auto streamed = test::streamToFile(**stream, folder / "image", 777);
            if (made != late.size) {
                ASSERT_FALSE(streamed);
                EXPECT_NE(streamed.error().message.find("list"), std::string::npos);
                continue;
            }
            ASSERT_TRUE(streamed) << streamed.error().message;
            // The reads of 777 bytes end inside the late file's last block: the rest
            // of that block is zeros, not what lies beyond the content in memory.
            const std::string image = test_support::readFile(folder / "image");
            const std::size_t at = image.find(std::string(made, 'L'));
            ASSERT_NE(at, std::string::npos);
            for (const char* source : {"a", "z", "b", "c", "r"}) {  // the list is the last file
                EXPECT_LT(image.find(test_support::readFile(folder / source)), at) << source;
            }
            const std::size_t blockEnd = (at / kBlockSize + 1) * kBlockSize;
            EXPECT_EQ(image.substr(at + made, blockEnd - at - made),
                      std::string(blockEnd - at - made, '\0'));
            EXPECT_EQ(digestsWhenMade, 5u);
            ASSERT_EQ(digests.size(), 5u);
            for (const FileDigest& digest : digests) {
                const auto expected =
                    checksums::hashFile(folder / std::filesystem::path(digest.discPath).filename());
                ASSERT_TRUE(expected);
                EXPECT_EQ(digest.sha256, *expected) << digest.discPath;
            }
        }
    }
}

// libisofs would put "_" for what Joliet cannot hold and cut long names without a word;
// a hashed image's digests (and so the disc's list) would then name files it lacks.
TEST(HashedJoliet, RefusesANameJolietWouldChangeAndKeepsLongNamesWhole) {
    const auto folder = test::testFolder();
    test::writeFile(folder / "f", "some bytes");
    const std::string longest(103, 'n');
    const struct {
        const char* name;
        std::string discPath;
        std::string refused;  // the path the error names; empty: kept
    } cases[] = {
        {"backslash", "d/back\\slash", "d/back\\slash"},
        {"line break", "d/line\nbreak", "d/line\nbreak"},
        {"colon in a folder", "a:b/f", "\"a:b\""},
        {"question mark", "why?", "why?"},
        {"above U+FFFF", "smile\xF0\x9F\x98\x80", "smile\xF0\x9F\x98\x80"},
        {"104 characters", longest + "n", longest + "n"},
        {"103 characters", "d/" + longest, ""},
        {"accents and spaces", "d/caf\xC3\xA9 au lait.txt", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FileDigest> digests;
        ImageOptions options;
        options.kind = FileSystemKind::Iso9660L2Joliet;
        options.fileDigests = &digests;
        auto stream = makeImageStream({test::fileEntry(c.discPath, folder / "f")}, options);
        if (!c.refused.empty()) {
            ASSERT_FALSE(stream);
            EXPECT_NE(stream.error().message.find(c.refused), std::string::npos)
                << stream.error().message;
            continue;
        }
        ASSERT_TRUE(stream) << stream.error().message;
        const auto image = folder / "image.iso";
        ASSERT_TRUE(test::streamToFile(**stream, image));
        const auto extracted = folder / c.name;
        const auto unpack =
            test::runCommand("7z x -y -o" + test::quoted(extracted) + " " + test::quoted(image));
        ASSERT_EQ(unpack.status, 0) << unpack.output;
        EXPECT_EQ(test::readTree(extracted),
                  (std::map<std::string, std::string>{{c.discPath, "some bytes"}}));
        ASSERT_EQ(digests.size(), 1u);
        EXPECT_EQ(digests[0].discPath, c.discPath);
    }
}

// Plain ISO9660 names cannot carry a list's paths: no digests are taken, no name refused.
TEST(HashedJoliet, PlainIso9660IsNeverHashed) {
    const auto folder = test::testFolder();
    test::writeFile(folder / "f", "some bytes");
    std::vector<FileDigest> digests;
    ImageOptions options;
    options.kind = FileSystemKind::Iso9660L2;
    options.fileDigests = &digests;
    auto stream = makeImageStream({test::fileEntry("back\\slash", folder / "f")}, options);
    ASSERT_TRUE(stream) << stream.error().message;
    ASSERT_TRUE(test::streamToFile(**stream, folder / "image.iso"));
    EXPECT_TRUE(digests.empty());
}

}  // namespace
}  // namespace lodestack::image
