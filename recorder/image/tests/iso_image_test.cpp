// ISO9660 images, with and without Joliet names, read back by xorriso.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "recorder/image/image_builder.h"
#include "recorder/image/tests/image_test_support.h"

namespace lodestack::image::test {
namespace {

using ::testing::HasSubstr;

// One parameter: the test name suffix, the file system kind, and whether names are shown as
// Joliet.
struct IsoCase {
    const char* name;
    FileSystemKind kind;
    bool joliet;
};

constexpr IsoCase kIsoKinds[] = {
    {"Level1", FileSystemKind::Iso9660L1, false},
    {"Level2", FileSystemKind::Iso9660L2, false},
    {"Level1Joliet", FileSystemKind::Iso9660L1Joliet, true},
    {"Level2Joliet", FileSystemKind::Iso9660L2Joliet, true},
};

// The creation time expected in CarriesTheLabelAndTheIdentifierTexts follows from this fixed
// timestamp.
ImageOptions isoOptions(FileSystemKind kind, const std::string& label) {
    ImageOptions options;
    options.kind = kind;
    options.volumeLabel = label;
    options.timestamp = 1700000000;
    return options;
}

// Plain ISO9660 names are upper-case d-characters; Joliet keeps names as they are.
std::string shownName(const std::string& discPath, bool joliet) {
    // Joliet names come back as given. Plain names are expected upper-cased, path and all:
    // "data/block.bin" becomes "DATA/BLOCK.BIN", matching the keys readTree produces.
    if (joliet) {
        return discPath;
    }
    std::string upper = discPath;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    return upper;
}

struct IsoTree {
    std::vector<TreeEntry> entries;
    std::map<std::string, std::string> files;  // name as shown -> content
};

// Names that both plain forms can hold (8.3, lower case), deeper than the eight
// levels of ISO9660, and a Unicode name for Joliet.
IsoTree makeIsoTree(const std::filesystem::path& sources, bool joliet) {
    IsoTree tree;
    auto add = [&](const std::string& discPath, const std::string& content) {
        // Each source is named by its index, so no two sources clash whatever their disc names.
        const auto source = sources / std::to_string(tree.entries.size());
        writeFile(source, content);
        tree.entries.push_back(fileEntry(discPath, source));
        tree.files[shownName(discPath, joliet)] = content;
    };
    add("readme.txt", "hello iso\n");
    add("empty.txt", "");
    add("data/block.bin", std::string(2048, 'b'));
    add("data/odd.bin", std::string(70001, 'o'));
    add("d1/d2/d3/d4/d5/d6/d7/d8/d9/d10/d11/leaf.txt", "deep");
    // With each ISO9660 directory record at least 33 bytes, 300 entries need about 9900 bytes, so
    // the "many" folder's directory spans several 2048-byte blocks.
    for (int i = 0; i < 300; ++i) {
        add("many/f" + std::to_string(i) + ".txt", std::to_string(i * i));
    }
    if (joliet) {
        add("Ünïcødé €/日本語 ファイル.txt", "unicode");
    }
    // readTree sees only regular files, so this empty folder is checked separately through
    // listFolders.
    tree.entries.push_back(folderEntry("emptydir"));
    return tree;
}

std::filesystem::path writeIso(std::vector<TreeEntry> entries, const ImageOptions& options) {
    auto stream = makeImageStream(std::move(entries), options);
    // EXPECT rather than ASSERT because the helper returns a value. After a failure the path is
    // still returned and the later extraction fails.
    EXPECT_TRUE(stream.ok()) << (stream.ok() ? "" : stream.error().message);
    const auto image = testFolder() / "disc.iso";
    if (stream.ok()) {
        auto streamed =
            streamToFile(**stream, image, 3 * 4096 + 17);  // reads that do not fall on blocks
        EXPECT_TRUE(streamed.ok()) << (streamed.ok() ? "" : streamed.error().message);
    }
    return image;
}

class IsoKindTest : public ::testing::TestWithParam<IsoCase> {};

TEST_P(IsoKindTest, XorrisoExtractsTheSourcesBytes) {
    const auto tree = makeIsoTree(testFolder() / "sources", GetParam().joliet);
    const auto image = writeIso(tree.entries, isoOptions(GetParam().kind, "Backup"));

    const auto extracted = testFolder() / "extracted";
    const auto unpack = runCommand("xorriso -osirrox on -indev " + quoted(image) + " -extract / " +
                                   quoted(extracted));
    ASSERT_EQ(unpack.status, 0) << unpack.output;
    runCommand("chmod -R u+w " + quoted(extracted));  // plain ISO9660 extracts read-only
    EXPECT_EQ(treeDifferences(tree.files, readTree(extracted)), "");
    // The empty folder is expected as "EMPTYDIR" on plain ISO9660 and as "emptydir" on Joliet.
    EXPECT_THAT(listFolders(extracted),
                ::testing::Contains(shownName("emptydir", GetParam().joliet)));
}

TEST_P(IsoKindTest, CarriesTheLabelAndTheIdentifierTexts) {
    const auto source = testFolder() / "one.txt";
    writeFile(source, "x");
    const auto image =
        writeIso({fileEntry("one.txt", source)}, isoOptions(GetParam().kind, "Backup 7"));
    const auto info = runCommand("xorriso -indev " + quoted(image) + " -pvd_info");
    ASSERT_EQ(info.status, 0) << info.output;
    // Each expected line is searched for in the pvd_info output: the label, fixed identifier texts
    // and the creation time.
    for (const char* line :
         {"Volume Id    : Backup 7", "System Id    : SystemIdentifier",
          "Volume Set Id: VolumeSetIdentifier", "Publisher Id : PublisherIdentifier",
          "Preparer Id  : DataPreparerIdentifier", "App Id       : ApplicationIdentifier",
          "Creation Time: 2023111422132000"}) {
        EXPECT_THAT(info.output, HasSubstr(line));
    }
}

// Test names end in the case's name, such as ".../Level1Joliet".
INSTANTIATE_TEST_SUITE_P(Kinds, IsoKindTest, ::testing::ValuesIn(kIsoKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IsoImage, LabelIsCutToThirtyTwoCharacters) {
    const auto source = testFolder() / "one.txt";
    writeFile(source, "x");
    const std::string label = "A label far longer than the thirty-two characters ISO9660 holds";
    const auto image =
        writeIso({fileEntry("one.txt", source)}, isoOptions(FileSystemKind::Iso9660L2, label));
    const auto info = runCommand("xorriso -indev " + quoted(image) + " -pvd_info");
    // The trailing newline checks that exactly the first 32 characters are kept and nothing more.
    EXPECT_THAT(info.output, HasSubstr("Volume Id    : " + label.substr(0, 32) + "\n"));
}

TEST(IsoImage, FileOverFourGibIsRefusedWithItsName) {
    TreeEntry big = fileEntry("one.txt", [] {
        const auto source = testFolder() / "one.txt";
        writeFile(source, "x");
        return source;
    }());
    big.discPath = "video/huge.mkv";
    // 5,000,000,000 exceeds 4 GiB (4,294,967,296) while the source holds one byte, so the refusal
    // comes from the planned size alone.
    big.size = 5'000'000'000ULL;
    auto stream = makeImageStream({big}, isoOptions(FileSystemKind::Iso9660L2Joliet, "Big"));
    ASSERT_FALSE(stream.ok());
    EXPECT_THAT(stream.error().message, HasSubstr("video/huge.mkv"));
}

}  // namespace
}  // namespace lodestack::image::test
