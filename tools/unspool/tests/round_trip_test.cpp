// A folder tree archived by tallyman and kilnwrite onto several discs, with a
// file split across them, comes back byte for byte through unspool.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/text/text.h"
#include "platform/virtual/virtual_drive.h"
#include "tools/unspool/tests/unspool_fixture.h"

namespace lodestack::unspool::testing {
namespace {

namespace fsys = std::filesystem;

// File names with sizes and content hashes: comparable without printing megabytes.
std::map<std::string, std::string> digest(const fsys::path& root) {
    std::map<std::string, std::string> digests;
    if (!fsys::exists(root)) {
        return digests;
    }
    for (const auto& [name, content] : readTree(root)) {
        digests[name] = std::to_string(content.size()) + ":" +
                        std::to_string(std::hash<std::string>{}(content));
    }
    return digests;
}

constexpr const char* kTitle = "20240131235959-Trip";

class RoundTripTest : public UnspoolTest {
protected:
    void SetUp() override {
        UnspoolTest::SetUp();
        m_sources = m_work / "src";
        writeFile(m_sources / "docs/a.txt", "alpha");
        writeFile(m_sources / "docs/deep/b.bin", std::string(150000, 'b'));
        std::string large(450000, 'L');
        for (std::size_t i = 0; i < large.size(); i += 997) {
            large[i] = static_cast<char>('a' + i % 26);
        }
        writeFile(m_sources / "large.bin", large);
        writeFile(m_sources / "z.txt", "zeta");
    }

    // Plans the job and returns its disc lists in order.
    std::vector<fsys::path> plan() {
        return planJob(
            {std::string("DiscTitle = ") + kTitle, std::string("Label = ") + kTitle, "Disc = DVD",
             "Speed = MAX", "DiscSize = 200000", "SplitFile = YES", "FileLessNoSplit = 0",
             "DiscSpaceLessNoSplit = 0", "IndexFile = YES",
             std::string("IndexFileName = ") + kTitle + ".db", "AddIndexFile = YES",
             "FileSystem = UDF", "ArchivePath = " + text::escapeLineSafePath(m_sources.string())},
            kTitle);
    }

    // Writes the disc of the list and takes it out of the drive as an image.
    void burn(const fsys::path& list, const fsys::path& image) {
        ASSERT_NO_FATAL_FAILURE(writeDisc(list));
        auto drive = simdev::VirtualDrive::open(kDrive);
        ASSERT_TRUE(drive);
        ASSERT_TRUE(drive->takeDisc(image));
    }

    fsys::path m_sources;
};

TEST_F(RoundTripTest, EveryModeRestoresTheTreeByteForByte) {
    const auto expected = digest(m_sources);
    const auto lists = plan();
    ASSERT_GE(lists.size(), 3u);
    std::vector<fsys::path> images;
    for (const fsys::path& list : lists) {
        images.push_back(m_work / list.filename().replace_extension(".img"));
        ASSERT_NO_FATAL_FAILURE(burn(list, images.back()));
    }
    // The archived place is emptied, so restoring to it must bring everything back.
    fsys::rename(m_sources, m_work / "src.original");
    const std::string database = deviceId() + ":/" + kTitle + ".db";
    const fsys::path chosen = m_work / "chosen";

    int assembled = 0;
    for (const fsys::path& image : images) {
        auto drive = simdev::VirtualDrive::open(kDrive);
        ASSERT_TRUE(drive->insertImage(image, 5));
        const auto old = runOn(describe("OldPath", {}, "OverWrite"), {"--database", database});
        EXPECT_EQ(old.reports.back().item, "End");
        EXPECT_TRUE(old.withItem("CopyError").empty());
        assembled += static_cast<int>(old.withItem("Assembly").size());
        const auto special =
            runOn(describe("SpecialPath", chosen, "AutoIncrement", true, m_work / "special-temp"));
        EXPECT_EQ(special.reports.back().item, "End");
        ASSERT_TRUE(drive->takeDisc(image));
    }

    EXPECT_EQ(assembled, 1);
    EXPECT_EQ(digest(m_sources), expected);
    EXPECT_EQ(digest(chosen / m_sources.relative_path()), expected);
}

}  // namespace
}  // namespace lodestack::unspool::testing
