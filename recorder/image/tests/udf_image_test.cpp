// UDF images of every revision, read back by tools no one here wrote.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "recorder/image/block_checksums.h"
#include "recorder/image/image_builder.h"
#include "recorder/image/tests/image_test_support.h"

namespace lodestack::image::test {
namespace {

using ::testing::HasSubstr;

// One instantiation of the revision test. The name becomes the test's suffix, and the two strings
// are what udfinfo must report.
struct RevisionCase {
    const char* name;
    UdfRevision revision;
    const char* readRevision;  // as udfinfo prints them
    const char* writeRevision;
};

// A 2.60 read-only disc asks readers for 2.50 only.
constexpr RevisionCase kRevisions[] = {
    {"R102", UdfRevision::R102, "1.02", "1.02"}, {"R150", UdfRevision::R150, "1.50", "1.50"},
    {"R201", UdfRevision::R201, "2.01", "2.01"}, {"R250", UdfRevision::R250, "2.50", "2.50"},
    {"R260", UdfRevision::R260, "2.50", "2.60"},
};

// A small tree with the cases readers trip over: both name encodings, a surrogate
// pair, an empty file and folder, a file of exactly one block, a deep path and a
// folder whose identifiers span many blocks.
struct SampleTree {
    std::vector<TreeEntry> entries;
    std::map<std::string, std::string> files;  // disc path -> content
};

// Each source file is named by how many files came before it, so source names never clash and
// never depend on the characters in the disc path.
SampleTree makeSampleTree(const std::filesystem::path& sources) {
    SampleTree tree;
    auto add = [&](const std::string& discPath, const std::string& content) {
        const auto source = sources / std::to_string(tree.files.size());
        writeFile(source, content);
        tree.entries.push_back(fileEntry(discPath, source));
        // Only files go in this map; the empty folder is added as an entry alone, so numfiles must
        // equal this map's 1507 entries.
        tree.files[discPath] = content;
    };
    add("readme.txt", "hello disc\n");
    add("Ünïcødé €.txt", std::string(5000, 'u'));
    add("日本語/ファイル.bin", std::string(7000, '\x7f'));
    add("emoji 😀.txt", "smile");
    add("empty.txt", "");
    add("exact/block.bin", std::string(2048, 'b'));
    std::string deep;
    for (int level = 1; level <= 30; ++level) {
        deep += "level" + std::to_string(level) + "/";
    }
    add(deep + "leaf.txt", "deep leaf");
    // 1500 entries with longer names make the identifiers of the many folder fill many blocks.
    for (int i = 0; i < 1500; ++i) {
        add("many/file with a longer name " + std::to_string(i) + ".txt", std::to_string(i));
    }
    tree.entries.push_back(folderEntry("empty folder"));
    return tree;
}

// The fixed timestamp keeps dates and identifiers the same from run to run.
ImageOptions udfOptions(UdfRevision revision, const std::string& label) {
    ImageOptions options;
    options.kind = FileSystemKind::Udf;
    options.udfRevision = revision;
    options.volumeLabel = label;
    options.timestamp = 1700000000;
    return options;
}

// Failures are reported through EXPECT, so the path is returned either way. A written image must
// match the stream's size, and that size must be a whole number of blocks.
std::filesystem::path writeImage(std::vector<TreeEntry> entries, const ImageOptions& options,
                                 const std::string& name) {
    auto stream = makeImageStream(std::move(entries), options);
    EXPECT_TRUE(stream.ok()) << (stream.ok() ? "" : stream.error().message);
    const auto image = testFolder() / name;
    if (stream.ok()) {
        auto streamed = streamToFile(**stream, image);
        EXPECT_TRUE(streamed.ok()) << (streamed.ok() ? "" : streamed.error().message);
        EXPECT_EQ(std::filesystem::file_size(image), (*stream)->size());
        EXPECT_EQ((*stream)->size() % kBlockSize, 0u);
    }
    return image;
}

// Finds the first line beginning with field= and returns the rest of that line, or "<missing>" so
// that a mismatch shows the key was absent.
std::string udfinfoField(const std::string& output, const std::string& field) {
    std::smatch match;
    const std::regex line("(^|\n)" + field + "=([^\n]*)");
    return std::regex_search(output, match, line) ? match[2].str() : "<missing>";
}

class UdfRevisionTest : public ::testing::TestWithParam<RevisionCase> {};

// Builds the sample tree for each revision, then checks it with udfinfo, a 7z extraction and a 7z
// test.
TEST_P(UdfRevisionTest, IndependentReadersSeeTheWholeTree) {
    const auto sample = makeSampleTree(testFolder() / "sources");
    const auto image =
        writeImage(sample.entries, udfOptions(GetParam().revision, "Archive 2024"), "disc.udf");

    const auto info = runCommand("udfinfo " + quoted(image));
    ASSERT_EQ(info.status, 0) << info.output;
    EXPECT_EQ(udfinfoField(info.output, "label"), "Archive 2024");
    EXPECT_EQ(udfinfoField(info.output, "udfrev"), GetParam().readRevision);
    EXPECT_EQ(udfinfoField(info.output, "udfwriterev"), GetParam().writeRevision);
    EXPECT_EQ(udfinfoField(info.output, "integrity"), "closed");
    EXPECT_EQ(udfinfoField(info.output, "numfiles"), std::to_string(sample.files.size()));
    EXPECT_EQ(udfinfoField(info.output, "numdirs"), "35");  // root, 30 levels and four others

    const auto extracted = testFolder() / "extracted";
    // 7z reads the image on its own terms; the extracted tree must show no differences from the
    // recorded files.
    const auto unpack = runCommand("7z x -y -o" + quoted(extracted) + " " + quoted(image));
    ASSERT_EQ(unpack.status, 0) << unpack.output;
    EXPECT_EQ(treeDifferences(sample.files, readTree(extracted)), "");
    EXPECT_THAT(listFolders(extracted), ::testing::Contains("empty folder"));

    const auto check = runCommand("7z t " + quoted(image));
    EXPECT_EQ(check.status, 0) << check.output;  // no "data after the end" warnings either
}

INSTANTIATE_TEST_SUITE_P(Revisions, UdfRevisionTest, ::testing::ValuesIn(kRevisions),
                         [](const auto& info) { return std::string(info.param.name); });

struct LabelCase {
    const char* name;
    std::string label;
    std::string shown;  // what udfinfo reports: the logical volume identifier
};

// The logical volume identifier is a 128-byte dstring holding 127 CS0 bytes: one id byte plus 126
// one-byte characters, or plus 63 two-byte ones. Longer labels are cut back to those limits, and
// an empty label stays empty.
TEST(UdfLabel, IsCutToWhatTheFormatHolds) {
    const std::string latin126(126, 'L');
    const std::string wide63 = [] {
        std::string s;
        for (int i = 0; i < 63; ++i) {
            s += "€";
        }
        return s;
    }();
    const LabelCase cases[] = {
        {"latin at the limit", latin126, latin126},
        {"latin too long", latin126 + "XYZ", latin126},
        {"wide at the limit", wide63, wide63},
        {"wide too long", wide63 + "€€", wide63},
        {"empty", "", ""},
    };
    // The same image path is rewritten for each case.
    const auto source = testFolder() / "one.txt";
    writeFile(source, "x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = writeImage({fileEntry("one.txt", source)},
                                      udfOptions(UdfRevision::R201, c.label), "label.udf");
        const auto info = runCommand("udfinfo " + quoted(image));
        ASSERT_EQ(info.status, 0) << info.output;
        EXPECT_EQ(udfinfoField(info.output, "label"), c.shown);
    }
}

// Reversing the entries must leave every checksum range unchanged, so the image cannot depend on
// the listing order.
TEST(UdfImage, SameTreeGivesTheSameBytesWhateverTheListingOrder) {
    auto sample = makeSampleTree(testFolder() / "sources");
    const auto options = udfOptions(UdfRevision::R250, "Same");
    auto checksum = [&](std::vector<TreeEntry> entries) {
        auto stream = makeImageStream(std::move(entries), options);
        EXPECT_TRUE(stream.ok());
        ChecksummedStream summed(std::move(*stream));
        std::vector<std::byte> buffer(1 << 16);
        // Reads until a zero-length read or an error, so that the checksums cover the whole
        // stream.
        for (;;) {
            auto got = summed.read(buffer);
            EXPECT_TRUE(got.ok());
            if (!got.ok() || *got == 0) {
                break;
            }
        }
        return summed.checksums().ranges;
    };
    const auto first = checksum(sample.entries);
    std::reverse(sample.entries.begin(), sample.entries.end());
    EXPECT_EQ(checksum(sample.entries), first);
}

TEST(UdfImage, NamesUpToTheFormatsLimitAreKeptLongerOnesRefused) {
    const auto source = testFolder() / "one.txt";
    writeFile(source, "x");
    std::string wide;
    for (int i = 0; i < 127; ++i) {
        wide += "é€"[i % 2 == 0 ? 0 : 2] == 0 ? "" : (i % 2 == 0 ? "é" : "€");
    }
    const std::string latin(254, 'n');  // 254 one-byte characters plus the compression id
    const auto image =
        writeImage({fileEntry(latin, source)}, udfOptions(UdfRevision::R201, "Names"), "names.udf");
    const auto listing = runCommand("7z l " + quoted(image));
    EXPECT_THAT(listing.output, HasSubstr(latin));

    // 255 one-byte characters, or 128 characters that need 16 bits
    for (const std::string& tooLong : {latin + "n", std::string(127, 'x') + "€"}) {
        // 255 n's need 256 bytes, and 127 x's plus a € force 16-bit units, giving 1 + 2 × 128 =
        // 257 bytes. Both must fail with the full disc path in the message.
        auto stream = makeImageStream({fileEntry("folder/" + tooLong, source)},
                                      udfOptions(UdfRevision::R201, "Names"));
        ASSERT_FALSE(stream.ok());
        EXPECT_THAT(stream.error().message, HasSubstr("folder/" + tooLong));
    }
}

// Sources over 4 GiB are sparse: marks around every 1 GiB extent boundary show a
// wrongly placed extent, which a file of zeros would hide.
TEST(UdfLargeFile, FileOverFourGibIsReadWholeByAnotherReader) {
    // Over 4 GiB, so sizes beyond 32 bits are exercised.
    constexpr std::uint64_t kSize = 4'500'000'000ULL;
    const auto source = testFolder() / "big.bin";
    {
        std::ofstream out(source, std::ios::binary);
        for (std::uint64_t gib = 1; gib <= 4; ++gib) {
            // Each 8-byte marker, such as "EXTENT1!", ends exactly at gib × 0x3FFFF800. Seeking
            // past the end leaves holes, so the file stays sparse.
            out.seekp(static_cast<std::streamoff>(gib * 0x3FFFF800ULL - 8));
            out << "EXTENT" << gib << "!";
        }
        // Writing the last four bytes sets the size to exactly kSize.
        out.seekp(static_cast<std::streamoff>(kSize - 4));
        out << "END!";
    }
    ASSERT_EQ(std::filesystem::file_size(source), kSize);
    // Extents are split alike in every revision; 2.60 adds long allocation descriptors.
    const auto image = writeImage({fileEntry("big/big.bin", source)},
                                  udfOptions(UdfRevision::R260, "Big"), "big.udf");
    const auto listing = runCommand("7z l " + quoted(image));
    ASSERT_EQ(listing.status, 0) << listing.output;
    // The listing must show the full size in decimal.
    EXPECT_THAT(listing.output, HasSubstr(std::to_string(kSize)));
    // Streams the file out of the image and compares it with the source; an empty result means
    // there is no difference.
    EXPECT_EQ(compareCommandOutput("7z x -so " + quoted(image) + " big/big.bin", source), "");
}

}  // namespace
}  // namespace lodestack::image::test
