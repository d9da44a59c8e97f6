// Discs written with a checksum list: every restored file is proven against it, a
// file that rotted on the disc fails and never takes its name, the count of proven
// files reaches the caller, and discs written without the list restore as before.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tools/unspool/tests/checksum_disc.h"

namespace lodestack::unspool::testing {
namespace {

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
    int verified;               // -1 when the disc carries no list
    const char* fileSystem = "UDF";
};

class ChecksumRestoreTest : public ChecksumDiscTest,
                            public ::testing::WithParamInterface<SumsCase> {};

TEST_P(ChecksumRestoreTest, RestoresAndProvesEachFile) {
    const SumsCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(writeJob(c.checksums, c.fileSystem));
    if (c.corruptMarker != nullptr) {
        ASSERT_NO_FATAL_FAILURE(flipByteOf(c.corruptMarker));
    }
    auto expected = readTree(m_sources);
    if (c.failedFile != nullptr) {
        expected.erase(c.failedFile);
    }
    const std::filesystem::path chosen = m_work / "chosen";

    const auto restored = runOn(describe("SpecialPath", chosen, "OverWrite"));

    EXPECT_EQ(restored.reports.back().item, "End");
    std::vector<std::string> failed;
    for (const Report& report : restored.withItem("CopyError")) {
        failed.push_back(report.value);
    }
    if (c.failedFile != nullptr) {
        EXPECT_EQ(failed, std::vector<std::string>{discPathOf(c.failedFile)});
    } else {
        EXPECT_TRUE(failed.empty());
    }
    // Also no hidden partial file: the tree holds exactly the files that verified.
    const auto tree = readTree(chosen / m_sources.relative_path());
    EXPECT_EQ(namesOf(tree), namesOf(expected));
    EXPECT_TRUE(tree == expected) << "restored content differs";
    EXPECT_FALSE(std::filesystem::exists(chosen / ".lodestack"));
    const auto verifiedReports = restored.withItem("Verified");
    if (c.verified >= 0) {
        const std::string count = std::to_string(c.verified);
        EXPECT_NE(restored.console.find("Verified Files: " + count + "\r\n"), std::string::npos)
            << restored.console;
        ASSERT_EQ(verifiedReports.size(), 1u);
        EXPECT_EQ(verifiedReports.front().key, count);
        // Before the restored count, which ends the disc for the caller.
        const auto milestones = restored.milestones();
        ASSERT_GE(milestones.size(), 3u);
        EXPECT_EQ(milestones[milestones.size() - 3].item, "Verified");
    } else {
        EXPECT_EQ(restored.console.find("Verified"), std::string::npos) << restored.console;
        EXPECT_TRUE(verifiedReports.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Discs, ChecksumRestoreTest,
    ::testing::Values(SumsCase{"Intact", true, nullptr, nullptr, 5},
                      SumsCase{"FlippedByte", true, ChecksumDiscTest::kBigMarker, "big.bin", 4},
                      SumsCase{"WithoutList", false, nullptr, nullptr, -1},
                      SumsCase{"JolietIntact", true, nullptr, nullptr, 3, "Joliet"},
                      SumsCase{"JolietFlippedByte", true, ChecksumDiscTest::kBigMarker, "big.bin",
                               2, "Joliet"},
                      SumsCase{"JolietWithoutList", false, nullptr, nullptr, -1, "Joliet"}),
    [](const ::testing::TestParamInfo<SumsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace lodestack::unspool::testing
