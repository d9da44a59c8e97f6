// A file whose bytes are made only once every other file has streamed, and the digests
// the image takes of every file on the way.
#include <gtest/gtest.h>

#include "platform/checksums/checksums.h"
#include "recorder/image/image_builder.h"
#include "recorder/image/tests/image_test_support.h"
#include "tests/support/files.h"

namespace lodestack::image {
namespace {

const UdfRevision kRevisions[] = {UdfRevision::R102, UdfRevision::R250};

TEST(LateContent, IsMadeAfterEveryFileWasHashedAndHeldToItsPlannedSize) {
    const auto folder = test::testFolder();
    test::writeFile(folder / "a", std::string(5000, 'a'));
    test::writeFile(folder / "z", std::string(70000, 'z'));
    test::writeFile(folder / "b", std::string((3 << 20) + 5, 'b'));  // several hash buffers
    test::writeFile(folder / "c", std::string(3000, 'c'));           // while b may still be hashed
    test::writeFile(folder / "empty", "");
    for (const UdfRevision revision : kRevisions) {
        for (const std::size_t made : {std::size_t{10}, std::size_t{9}}) {
            SCOPED_TRACE(static_cast<int>(revision) * 100 + made);
            std::vector<FileDigest> digests;
            std::size_t digestsWhenMade = 0;
            TreeEntry late;
            late.discPath = ".x/list";
            late.size = 10;
            late.lateContent = [&]() -> Result<std::string> {
                digestsWhenMade = digests.size();
                return std::string(made, 'L');
            };
            // The late file sorts first: its data must still come last.
            std::vector<TreeEntry> tree = {late,
                                           test::fileEntry("d/z", folder / "z"),
                                           test::fileEntry("d/a", folder / "a"),
                                           test::fileEntry("d/b", folder / "b"),
                                           test::fileEntry("d/c", folder / "c"),
                                           test::fileEntry("e", folder / "empty")};
            ImageOptions options;
            options.udfRevision = revision;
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
            const std::size_t blockEnd = (at / kBlockSize + 1) * kBlockSize;
            EXPECT_EQ(image.substr(at + made, blockEnd - at - made),
                      std::string(blockEnd - at - made, '\0'));
            EXPECT_EQ(digestsWhenMade, 4u);
            ASSERT_EQ(digests.size(), 4u);
            for (const FileDigest& digest : digests) {
                const auto expected = checksums::hashFile(folder / digest.discPath.substr(2));
                ASSERT_TRUE(expected);
                EXPECT_EQ(digest.sha256, *expected) << digest.discPath;
            }
        }
    }
}

}  // namespace
}  // namespace lodestack::image
