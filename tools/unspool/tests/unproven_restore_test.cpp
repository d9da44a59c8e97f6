// A disc that carries a checksum list has every restored file proven: a file its list
// does not prove (no line, a list that cannot be read, a line changed along with the
// bytes) is proven by the catalogue's kept hashes when they hold it, and otherwise is
// restored only under a marked name beside its destination, never over the user's
// file, and named; a listed file the disc lacks is named as a failed copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/checksums/checksums.h"
#include "platform/fs/folders.h"
#include "tools/unspool/tests/unspool_fixture.h"

namespace lodestack::unspool::testing {
namespace {

namespace fsys = std::filesystem;

constexpr const char* kJobId = "20240131235959-Sums";
constexpr const char* kLabel = "20240131235959-Sums-001";
constexpr const char* kListPath = ".lodestack/SHA256SUMS";
const std::string kUsersFile = "the user's own b.txt";

std::string sha256Of(const std::string& content) {
    checksums::Sha256 hash;
    hash.update(std::as_bytes(std::span(content)));
    return checksums::toHex(hash.finish());
}

// The list's text: a line for each path with the digest of the content.
std::string sumsOf(const std::map<std::string, std::string>& lines) {
    std::string text;
    for (const auto& [path, content] : lines) {
        text += checksums::sumsLine(*checksums::fromHex(sha256Of(content)), path);
    }
    return text;
}

std::vector<HashRow> keptRowsOf(const std::map<std::string, std::string>& files) {
    std::vector<HashRow> rows;
    for (const auto& [path, content] : files) {
        rows.push_back({1, path, sha256Of(content)});
    }
    return rows;
}

class UnprovenRestoreTest : public UnspoolTest {
protected:
    fsys::path catalogueFile() const {
        return fs::dataFolder() / "Database" / (kJobId + std::string(".db"));
    }

    // The catalogue keeps these rows for the job, or nothing at all.
    void keepInCatalogue(const std::optional<std::vector<HashRow>>& rows) {
        fsys::remove(catalogueFile());
        if (rows) {
            fsys::create_directories(catalogueFile().parent_path());
            fsys::rename(makeKeptDatabase(kJobId, rows), catalogueFile());
        }
    }

    std::string discPath(const std::string& pathOnDisc) const {
        return deviceId() + ":/" + pathOnDisc;
    }
};

TEST_F(UnprovenRestoreTest, FilesTheListDoesNotProveNeverTakeTheirNames) {
    const fsys::path target = m_work / "restore";
    const std::string restored = (target / "d").string() + "/";
    const std::map<std::string, std::string> intact{{"d/a.txt", "alpha"}, {"d/b.txt", "beta!"}};
    const struct {
        const char* name;
        std::map<std::string, std::string> files;  // of the disc, besides the list
        std::string list;
        std::optional<std::map<std::string, std::string>> kept;  // what the catalogue hashed
        std::map<std::string, std::string> tree;                 // the folder d afterwards
        std::vector<Report> named;  // "Unverified" and "CopyError" reports
        const char* verified;
    } cases[] = {
        {"line changed along with the bytes",
         {{"d/a.txt", "alpha"}, {"d/b.txt", "BETA!"}},
         sumsOf({{"d/a.txt", "alpha"}, {"d/b.txt", "BETA!"}}),
         intact,
         {{"a.txt", "alpha"}, {"b.txt", kUsersFile}, {"b - Unverified.txt", "BETA!"}},
         {{"", "Unverified", discPath("d/b.txt"), restored + "b - Unverified.txt"}},
         "1"},
        {"list that cannot be read",
         intact,
         "this is no checksum list\n",
         std::nullopt,
         {{"a - Unverified.txt", "alpha"}, {"b.txt", kUsersFile}, {"b - Unverified.txt", "beta!"}},
         {{"", "Unverified", discPath("d/a.txt"), restored + "a - Unverified.txt"},
          {"", "Unverified", discPath("d/b.txt"), restored + "b - Unverified.txt"}},
         "0"},
        {"list that cannot be read, hashes kept by the catalogue",
         intact,
         std::string(300, '\0'),
         intact,
         {{"a.txt", "alpha"}, {"b.txt", "beta!"}},
         {},
         "2"},
        {"renamed entry",
         {{"d/x.txt", "alpha"}, {"d/b.txt", "beta!"}},
         sumsOf(intact),
         std::nullopt,
         {{"x - Unverified.txt", "alpha"}, {"b.txt", "beta!"}},
         {{"", "Unverified", discPath("d/x.txt"), restored + "x - Unverified.txt"},
          {"0", "CopyError", discPath("d/a.txt"), restored + "a.txt"}},
         "1"},
        {"unlisted file the catalogue hashed",
         intact,
         sumsOf({{"d/a.txt", "alpha"}}),
         intact,
         {{"a.txt", "alpha"}, {"b.txt", "beta!"}},
         {},
         "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DiscFile> disc{{kListPath, c.list}};
        for (const auto& [path, content] : c.files) {
            disc.push_back({path, content});
        }
        insertDisc(disc, kLabel);
        keepInCatalogue(c.kept ? std::optional(keptRowsOf(*c.kept)) : std::nullopt);
        fsys::remove_all(target);
        writeFile(target / "d/b.txt", kUsersFile);

        const RunResult result = runOn(describe("SpecialPath", target, "OverWrite"));

        EXPECT_EQ(readTree(target / "d"), c.tree);
        std::vector<Report> named;
        for (const Report& report : result.milestones()) {
            if (report.item == "Unverified" || report.item == "CopyError") {
                named.push_back(report);
            }
        }
        EXPECT_EQ(named, c.named) << result.console;
        ASSERT_EQ(result.withItem("Verified").size(), 1u);
        EXPECT_EQ(result.withItem("Verified").front().key, c.verified);
        EXPECT_EQ(result.reports.back().item, "End");
    }
}

// A segment the list does not prove taints its file: joined, it takes a marked name.
TEST_F(UnprovenRestoreTest, ASplitFileWithAnUnprovenSegmentIsJoinedUnderAMarkedName) {
    const fsys::path target = m_work / "restore";
    const std::string first(2000, '1'), second(1000, '2');
    const fsys::path index =
        makeIndex(std::string(kJobId) + ".db",
                  {{"d", "v.bin.001", 2000, 1}, {"d", "v.bin.002.end", 1000, 2}});
    const std::string indexName = std::string(kJobId) + ".db";
    const std::string indexBytes = readFile(index);
    insertDisc({{indexName, indexBytes},
                {"d/v.bin.001", first},
                {kListPath, sumsOf({{indexName, indexBytes}, {"d/v.bin.001", first}})}},
               kLabel);
    runOn(describe("SpecialPath", target, "OverWrite"));
    insertDisc({{indexName, indexBytes},
                {"d/v.bin.002.end", second},
                {kListPath, sumsOf({{indexName, indexBytes}})}},  // no line for the segment
               "20240131235959-Sums-002");

    const RunResult result = runOn(describe("SpecialPath", target, "OverWrite"));

    EXPECT_TRUE(result.withItem("Assembly").empty());
    EXPECT_EQ(result.withItem("Unverified"),
              (std::vector<Report>{{"", "Unverified", deviceId() + ":/d/v.bin",
                                    (target / "d/v - Unverified.bin").string()}}));
    EXPECT_EQ(readTree(target / "d"),
              (std::map<std::string, std::string>{{"v - Unverified.bin", first + second}}));
}

}  // namespace
}  // namespace lodestack::unspool::testing
