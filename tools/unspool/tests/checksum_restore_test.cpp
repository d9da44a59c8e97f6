// Discs written with a checksum list: every restored file is proven against it, a
// file that rotted on the disc fails and never takes its name, and discs written
// without the list restore as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/text/text.h"
#include "recorder/sim/virtual_drive.h"
#include "tools/unspool/tests/unspool_fixture.h"

namespace lodestack::unspool::testing {
namespace {

namespace fsys = std::filesystem;

constexpr const char* kTitle = "20240131235959-Sums";

// Spans several copy chunks, so a digest over chunk boundaries is what is compared.
std::string largeContent() {
    std::string content(200000, 'L');
    for (std::size_t i = 0; i < content.size(); i += 991) {
        content[i] = static_cast<char>('a' + i % 26);
    }
    content.replace(120000, 24, "unique-marker-of-big.bin");
    return content;
}

// Flips one byte of the written disc where its data holds the marker.
void flipByteOf(const fsys::path& image, const std::string& marker) {
    std::fstream disc(image, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(disc);
    const std::string bytes{std::istreambuf_iterator<char>(disc), {}};
    const std::size_t at = bytes.find(marker);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(marker, at + 1), std::string::npos) << "the marker must be unique";
    disc.clear();
    disc.seekp(static_cast<std::streamoff>(at));
    disc.put(static_cast<char>(bytes[at] ^ 0x01));
    ASSERT_TRUE(disc.flush());
}

std::vector<std::string> namesOf(const std::map<std::string, std::string>& tree) {
    std::vector<std::string> names;
    for (const auto& [name, content] : tree) {
        names.push_back(name);
    }
    return names;
}

struct SumsCase {
    const char* name;
    bool checksums;
    const char* corruptMarker;  // unique content of the file to corrupt; null for none
    const char* failedFile;     // the file that must fail; null for none
    const char* verifiedLine;   // console line; null when the disc carries no list
};

class ChecksumRestoreTest : public UnspoolTest, public ::testing::WithParamInterface<SumsCase> {
protected:
    void SetUp() override {
        UnspoolTest::SetUp();
        m_sources = m_work / "src";
        writeFile(m_sources / "docs/a.txt", "alpha, only in a.txt");
        writeFile(m_sources / "docs/deep/b.txt", "beta, only in b.txt");
        writeFile(m_sources / "big.bin", largeContent());
    }

    void writeJob(bool checksums) {
        std::vector<std::string> job{
            std::string("DiscTitle = ") + kTitle,
            std::string("Label = ") + kTitle,
            "Disc = DVD",
            "Speed = MAX",
            "DiscSize = 4000000",
            "SplitFile = NO",
            "IndexFile = YES",
            std::string("IndexFileName = ") + kTitle + ".db",
            "AddIndexFile = NO",
            "FileSystem = UDF",
            checksums ? "Checksums = YES" : "Checksums = NO",
            "ArchivePath = " + text::escapeLineSafePath(m_sources.string())};
        const auto lists = planJob(job, kTitle);
        ASSERT_EQ(lists.size(), 1u);
        ASSERT_NO_FATAL_FAILURE(writeDisc(lists.front()));
    }

    fsys::path m_sources;
};

TEST_P(ChecksumRestoreTest, RestoresAndProvesEachFile) {
    const SumsCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(writeJob(c.checksums));
    if (c.corruptMarker != nullptr) {
        auto drive = recorder::sim::VirtualDrive::open(kDrive);
        ASSERT_TRUE(drive);
        ASSERT_NO_FATAL_FAILURE(flipByteOf(drive->imageFile(), c.corruptMarker));
    }
    auto expected = readTree(m_sources);
    if (c.failedFile != nullptr) {
        expected.erase(c.failedFile);
    }
    const fsys::path chosen = m_work / "chosen";

    const auto restored = runOn(describe("SpecialPath", chosen, "OverWrite"));

    EXPECT_EQ(restored.reports.back().item, "End");
    std::vector<std::string> failed;
    for (const Report& report : restored.withItem("CopyError")) {
        failed.push_back(report.value);
    }
    if (c.failedFile != nullptr) {
        const std::string discPath =
            deviceId() + ":/" + m_sources.relative_path().string() + "/" + c.failedFile;
        EXPECT_EQ(failed, std::vector<std::string>{discPath});
    } else {
        EXPECT_TRUE(failed.empty());
    }
    // Also no hidden partial file: the tree holds exactly the files that verified.
    const auto tree = readTree(chosen / m_sources.relative_path());
    EXPECT_EQ(namesOf(tree), namesOf(expected));
    EXPECT_TRUE(tree == expected) << "restored content differs";
    EXPECT_FALSE(fsys::exists(chosen / ".lodestack"));
    if (c.verifiedLine != nullptr) {
        EXPECT_NE(restored.console.find(c.verifiedLine), std::string::npos) << restored.console;
    } else {
        EXPECT_EQ(restored.console.find("Verified"), std::string::npos) << restored.console;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Discs, ChecksumRestoreTest,
    ::testing::Values(SumsCase{"Intact", true, nullptr, nullptr, "Verified Files: 3\r\n"},
                      SumsCase{"FlippedByte", true, "unique-marker-of-big.bin", "big.bin",
                               "Verified Files: 2\r\n"},
                      SumsCase{"WithoutList", false, nullptr, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<SumsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace lodestack::unspool::testing
