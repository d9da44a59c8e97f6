// unspool --checksums: every file of the disc is read and proven against the disc's
// checksum list and the catalogue's hashes, nothing is copied, and each file that is
// not good is named with the reason; sha256sum on an extraction of the same image
// agrees, and a disc with nothing to check against is no success.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "platform/checksums/checksums.h"
#include "platform/text/text.h"
#include "platform/virtual/virtual_drive.h"
#include "tools/unspool/tests/checksum_disc.h"

namespace lodestack::unspool::testing {
namespace {

namespace fsys = std::filesystem;

// The tree the fixture writes, as paths under the sources folder and in this order. The two names
// under odd/ hold a backslash and a line break, which sha256sum must escape. A Joliet job leaves
// them out, so the count below drops by two.
const std::vector<std::string> kTreeFiles{"big.bin", "docs/a.txt", "docs/deep/b.txt",
                                          "odd/back\\slash.txt", "odd/line\nbreak.txt"};

// Wraps a path in single quotes so the shell takes it as one word, spaces and all.
std::string quoted(const fsys::path& path) {
    return "'" + path.string() + "'";
}

// The outcome of the independent `sha256sum -c` run.
struct SumsRun {
    // The shell's exit code, or -1 when it did not exit normally, a value no expectation accepts.
    int exitCode = -1;
    std::set<std::string> failedLines;  // as sha256sum prints them
};

// coreutils alone, on what 7z (a reader no one here wrote) extracts from the image.
SumsRun sha256sumOnExtraction(const fsys::path& image, const fsys::path& folder) {
    // 7z unpacks the whole image into the folder and its chatter is discarded. A failed extraction
    // is a non-fatal expectation, so the check below still runs and its own failures show too.
    const std::string extract = "7z x -y -o" + quoted(folder) + " " + quoted(image) + " >/dev/null";
    EXPECT_EQ(std::system(extract.c_str()), 0);
    // The report file lies beside the extraction folder, not in it, so it never mixes with the
    // extracted tree.
    const fsys::path out = folder.parent_path() / "sha256sum.out";
    // Runs from inside the extraction so the relative paths in .lodestack/SHA256SUMS resolve.
    // --strict makes a malformed list line fail the run as well.
    const std::string check = "cd " + quoted(folder) + " && sha256sum --strict -c " +
                              ".lodestack/SHA256SUMS > " + quoted(out) + " 2>/dev/null";
    const int status = std::system(check.c_str());
    // std::system returns a wait status; WIFEXITED and WEXITSTATUS turn it into the plain exit
    // code, where 0 means all matched and 1 means some line failed.
    SumsRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}};
    for (const std::string& line : text::splitLines(readFile(out))) {
        // Only the FAILED lines are kept, not the OK lines or the summary on stderr, so an intact
        // disc yields an empty set.
        if (line.ends_with(": FAILED")) {
            run.failedLines.insert(line);
        }
    }
    return run;
}

class ChecksumCheckTest : public ChecksumDiscTest {
protected:
    // A check run names the simulated drive as target and passes --checksums with no --source
    // description. Extra arguments, such as --catalogue, come after.
    RunResult check(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> arguments{"--caller", kCaller, "--target", deviceId(),
                                           "--checksums"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return run(arguments);
    }

    // Catalogue rows that agree with the sources: each file's SHA-256 taken from the source tree,
    // on disc 1, under its path on the disc. The order follows kTreeFiles, so row 0 is big.bin and
    // row 1 is docs/a.txt, which the tests below index into.
    std::vector<HashRow> trueRows() {
        std::vector<HashRow> rows;
        for (const std::string& file : kTreeFiles) {
            const auto digest = checksums::hashFile((m_sources / file).string());
            EXPECT_TRUE(digest);
            rows.push_back({1, pathOnDiscOf(file), checksums::toHex(*digest)});
        }
        return rows;
    }

    // The image file behind the virtual drive, handed to 7z for the independent check.
    fsys::path image() const {
        auto drive = simdev::VirtualDrive::open(kDrive);
        EXPECT_TRUE(drive);
        return drive->imageFile();
    }
};

// What the check reported against each file that is not good.
std::vector<Report> problemsOf(const RunResult& result) {
    // Each file that is not good comes as a CopyError report: the key is the size, the value the
    // disc path, and value2 the reason word ("Differs", "Missing").
    return result.withItem("CopyError");
}

// The key of the one Verified report. Any other number of such reports gives a text that no count
// equals, so the comparison fails with a readable message.
std::string verifiedCount(const RunResult& result) {
    const auto verified = result.withItem("Verified");
    return verified.size() == 1 ? verified.front().key : "no single Verified report";
}

struct DamageCase {
    const char* name;
    // When the marker is null the disc stays intact and damagedFile is unused.
    const char* marker;       // null: intact
    const char* damagedFile;  // of the tree
    const char* fileSystem = "UDF";
};

class CheckAgainstSha256sum : public ChecksumCheckTest,
                              public ::testing::WithParamInterface<DamageCase> {};

// One byte of one file is flipped on the written disc. unspool and sha256sum on a 7z extraction
// must then blame the same file, and only it.
TEST_P(CheckAgainstSha256sum, NamesTheDamagedFileAsSha256sumDoes) {
    const DamageCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(writeJob(true, c.fileSystem));
    if (c.marker != nullptr) {
        ASSERT_NO_FATAL_FAILURE(flipByteOf(c.marker));
    }

    const RunResult result = check();

    ASSERT_FALSE(result.reports.empty());
    EXPECT_EQ(result.reports.back().item, "End") << result.console;
    // A --checksums run starts with the phase word "Checking" in the Start report, not
    // "Restoring".
    EXPECT_EQ(result.withItem("Start"), (std::vector<Report>{{"Checking", "Start", "", ""}}));
    std::vector<Report> expected;
    std::set<std::string> sumsExpected;
    if (c.marker != nullptr) {
        const auto size = fsys::file_size(m_sources / c.damagedFile);
        expected.push_back(
            {std::to_string(size), "CopyError", discPathOf(c.damagedFile), "Differs"});
        sumsExpected.insert(pathOnDiscOf(c.damagedFile) + ": FAILED");
    }
    EXPECT_EQ(problemsOf(result), expected);
    // For example, the Joliet case with big.bin flipped has 5 - 2 = 3 files on the disc, and one
    // is blamed, so "2" must be verified.
    const std::size_t files = kTreeFiles.size() - (c.fileSystem == std::string("Joliet") ? 2 : 0);
    EXPECT_EQ(verifiedCount(result), std::to_string(files - expected.size()));
    EXPECT_FALSE(fsys::exists(m_temp / "Restore.txt"));  // a check needs no description

    const SumsRun sums = sha256sumOnExtraction(image(), m_work / "extracted");
    // sha256sum exits 0 when every line matches and 1 when any line fails.
    EXPECT_EQ(sums.exitCode, sumsExpected.empty() ? 0 : 1);
    EXPECT_EQ(sums.failedLines, sumsExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Discs, CheckAgainstSha256sum,
    ::testing::Values(DamageCase{"Intact", nullptr, ""},
                      DamageCase{"FlippedByteInBigFile", ChecksumDiscTest::kBigMarker, "big.bin"},
                      DamageCase{"FlippedByteInBackslashName", ChecksumDiscTest::kBackslashMarker,
                                 "odd/back\\slash.txt"},
                      DamageCase{"JolietIntact", nullptr, "", "Joliet"},
                      DamageCase{"JolietFlippedByteInBigFile", ChecksumDiscTest::kBigMarker,
                                 "big.bin", "Joliet"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// With --catalogue, the catalogue's FileHash rows for this disc are checked as well as the disc's
// own list. A differing digest gives "Differs". A row for a file the disc lacks gives "Missing"
// with size 0 and no effect on the good count. Rows of another disc, or a catalogue without the
// table, change nothing.
TEST_F(ChecksumCheckTest, CataloguesHashesAreCheckedBesideTheDiscsList) {
    ASSERT_NO_FATAL_FAILURE(writeJob(true));
    // A well-formed 64-character hex digest that the rows below put in place of the true ones.
    const std::string otherDigest = std::string(64, 'a');
    auto oneDiffers = trueRows();
    oneDiffers[1].sha256 = otherDigest;  // docs/a.txt
    auto oneGone = trueRows();
    oneGone.push_back({1, pathOnDiscOf("gone.txt"), otherDigest});
    auto otherDisc = trueRows();
    // All rows are moved to disc 2 with wrong digests. Checking disc 1 must ignore them, so all
    // five stay good.
    for (HashRow& row : otherDisc) {
        row.disc = 2;
        row.sha256 = otherDigest;
    }
    const auto aSize = std::to_string(fsys::file_size(m_sources / "docs/a.txt"));
    const struct {
        const char* name;
        std::optional<std::vector<HashRow>> rows;  // nullopt: no FileHash table
        std::vector<Report> problems;
        std::size_t good;
    } cases[] = {
        {"agreeing", trueRows(), {}, 5},
        {"one differs", oneDiffers, {{aSize, "CopyError", discPathOf("docs/a.txt"), "Differs"}}, 4},
        {"lists a file the disc lacks",
         oneGone,
         {{"0", "CopyError", discPathOf("gone.txt"), "Missing"}},
         5},
        {"rows of another disc only", otherDisc, {}, 5},
        {"made before per-file hashes", std::nullopt, {}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own kept database for the same job, so the cases do not affect each
        // other.
        const fsys::path database = makeKeptDatabase(kJobId, c.rows);
        const RunResult result = check({"--catalogue", database.string()});
        EXPECT_EQ(problemsOf(result), c.problems) << result.console;
        EXPECT_EQ(verifiedCount(result), std::to_string(c.good));
        EXPECT_EQ(result.reports.back().item, "End");
    }
}

// The disc carries no list, so only the catalogue can prove the files. big.bin's row gets an
// all-zero digest, so it alone differs and 5 - 1 = 4 are verified.
TEST_F(ChecksumCheckTest, ChecksAgainstTheCatalogueAloneOnADiscWithoutList) {
    ASSERT_NO_FATAL_FAILURE(writeJob(false));
    auto rows = trueRows();
    rows[0].sha256 = std::string(64, '0');  // big.bin
    const fsys::path database = makeKeptDatabase(kJobId, rows);

    const RunResult result = check({"--catalogue", database.string()});

    const auto bigSize = std::to_string(fsys::file_size(m_sources / "big.bin"));
    EXPECT_EQ(problemsOf(result),
              (std::vector<Report>{{bigSize, "CopyError", discPathOf("big.bin"), "Differs"}}));
    EXPECT_EQ(verifiedCount(result), "4");
}

// A disc without a list, used with no catalogue or a catalogue without hashes, has nothing to
// prove against and ends in "No checksums". A catalogue of another job, or one that does not
// exist, ends in "Database unsuited". Each case shows its detail on the console.
TEST_F(ChecksumCheckTest, NothingToCheckAgainstOrAnotherJobsCatalogueIsAnError) {
    ASSERT_NO_FATAL_FAILURE(writeJob(false));
    const struct {
        const char* name;
        std::vector<std::string> extra;
        const char* errorWord;
        const char* consoleText;
    } cases[] = {
        {"old disc", {}, "No checksums", "No checksums"},
        {"old disc, old catalogue",
         {"--catalogue", makeKeptDatabase(kJobId, std::nullopt).string()},
         "No checksums",
         "No checksums"},
        {"another job's catalogue",
         {"--catalogue", makeKeptDatabase("20240101000000-Other", trueRows()).string()},
         "Database unsuited",
         "no disc of the job 20240101000000-Other"},
        {"no database",
         {"--catalogue", (m_work / "absent.db").string()},
         "Database unsuited",
         "absent.db"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult result = check(c.extra);
        const auto milestones = result.milestones();
        // Milestones here are exactly the Label and then the Error; nothing is checked or copied
        // in between.
        ASSERT_EQ(milestones.size(), 2u) << result.console;
        EXPECT_EQ(milestones[0].item, "Label");
        EXPECT_EQ(milestones[1], (Report{"", "Error", c.errorWord, ""}));
        EXPECT_NE(result.console.find(c.consoleText), std::string::npos) << result.console;
    }
}

}  // namespace
}  // namespace lodestack::unspool::testing
