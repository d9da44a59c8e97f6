// Discs written with "Checksums = YES": their checksum list is checked by coreutils'
// sha256sum alone on a 7z extraction of the image, and kept beside the disc list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/fs/file_io.h"
#include "platform/text/text.h"
#include "tests/support/files.h"
#include "tools/kilnwrite/tests/kilnwrite_fixture.h"

namespace lodestack::kilnwrite::testing {
namespace {

namespace fsys = std::filesystem;
using ::testing::ElementsAreArray;

// Single quotes keep a path containing blanks as one shell word.
std::string quoted(const fsys::path& path) {
    return "'" + path.string() + "'";
}

// The "<name>: FAILED" lines of sha256sum, or -1 when it could not run.
struct SumsCheck {
    int exitCode = -1;
    std::string output;
};

// Runs from inside the extracted root so that the relative names in SHA256SUMS resolve. Standard
// output and errors are both sent to a file and read back. exitCode stays -1 when the shell did
// not exit normally.
SumsCheck sha256sumCheck(const fsys::path& root, const fsys::path& work) {
    const fsys::path out = work / "sha256sum.out";
    const std::string command = "cd " + quoted(root) +
                                " && sha256sum --strict -c .lodestack/SHA256SUMS > " + quoted(out) +
                                " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(out);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            std::string(std::istreambuf_iterator<char>(in), {})};
}

std::string readAll(const fsys::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Joliet cannot hold the names sha256sum escapes (see JolietRefusesANameItWouldChange).
struct SumsFileSystem {
    const char* name;
    const char* line;
    bool oddNames;
};
// Joliet runs without the odd names, which it refuses (see JolietRefusesANameItWouldChange).
const SumsFileSystem kSumsFileSystems[] = {{"UDF", "FileSystem = UDF 2.50", true},
                                           {"Joliet", "FileSystem = Joliet", false}};

class ChecksumDisc : public KilnwriteTest {
protected:
    // The usual sources and, unless left out, two names sha256sum must escape.
    fsys::path writeList(const std::vector<std::string>& settings, bool oddNames = true) {
        const std::string base = text::escapeLineSafePath(m_sources.string());
        std::vector<std::string> lines = settings;
        // One name holds a backslash and the other a newline, both of which sha256sum escapes in
        // its list.
        const std::vector<std::string> oddFiles = {"back\\slash", "line\nbreak"};
        for (const std::string& odd : oddNames ? oddFiles : std::vector<std::string>{}) {
            EXPECT_TRUE(fs::writeFileAtomically(m_sources / odd, "odd: " + odd));
            lines.push_back("DATA=job/" + text::escapeLineSafePath(odd) + "<" + base + "/" +
                            text::escapeLineSafePath(odd));
        }
        // The empty file is added on every run, so the list always covers a file of zero bytes.
        lines.push_back("DATA=job/empty.txt<" + base + "/empty.txt");
        EXPECT_TRUE(fs::writeFileAtomically(m_sources / "empty.txt", ""));
        for (const char* file : {"docs/a.txt", "docs/deep/b.bin", "top.dat"}) {
            lines.push_back("DATA=job/" + std::string(file) + "<" + base + "/" + file);
        }
        // Uses the same fixed name as the fixture's writeDiscList, so the kept hashes file is this
        // name plus ".sha256".
        const fsys::path list = m_work / "20240131235959-Test001.txt";
        EXPECT_TRUE(text::writeUtf16LeLines(list, lines));
        return list;
    }

    // Writes the list onto a blank disc and returns the image.
    fsys::path burn(const fsys::path& list, RunResult& result) {
        EXPECT_TRUE(m_drive->insertBlank(2, std::nullopt));
        result = runOn(list);
        const fsys::path image = m_work / "disc.img";
        // The written disc leaves the virtual drive as an image file, which is then copied,
        // damaged and extracted.
        EXPECT_TRUE(m_drive->takeDisc(image));
        return image;
    }

    void checkListOnTheDisc(const SumsFileSystem& fileSystem);

    fsys::path extract(const fsys::path& image, const std::string& name) {
        const fsys::path folder = m_work / name;
        // 7z's -y answers any prompt and -o sets the folder to extract into. Output is discarded,
        // so only the exit code is checked.
        const std::string command =
            "7z x -y -o" + quoted(folder) + " " + quoted(image) + " >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return folder;
    }
};

TEST_F(ChecksumDisc, ListOnTheDiscChecksWithSha256sumAndABadByteNamesItsFile) {
    for (const SumsFileSystem& fileSystem : kSumsFileSystems) {
        SCOPED_TRACE(fileSystem.name);
        checkListOnTheDisc(fileSystem);
    }
}

void ChecksumDisc::checkListOnTheDisc(const SumsFileSystem& fileSystem) {
    // With Verify on, the OK result below also means the written disc passed the tool's own
    // read-back.
    const fsys::path list = writeList(
        {"Disc = CD", "Checksums = YES", "Option = Verify", fileSystem.line}, fileSystem.oddNames);
    RunResult result;
    const fsys::path image = burn(list, result);
    ASSERT_EQ(result.last(), (Report{"", "OK", ""})) << result.console;
    const fsys::path hashes = m_work / "20240131235959-Test001.txt.sha256";
    // milestones() drops the partial progress reports, so this finds the Hashes report among the
    // steps that matter.
    EXPECT_THAT(result.milestones(), ::testing::Contains(Report{"", "Hashes", hashes.string()}));

    const std::string image0 = readAll(image);
    const std::string bRun(300000, 'b');
    const std::string kept = readAll(hashes);
    // The list is the image's last file: every other file streamed before it was made.
    const std::size_t listAt = image0.find(kept);
    ASSERT_NE(listAt, std::string::npos);
    // The two large runs of 'b' and 't' are the contents of b.bin and top.dat, and both sit before
    // the list's bytes.
    EXPECT_LT(image0.find(bRun), listAt);
    EXPECT_LT(image0.find(std::string(5000, 't')), listAt);

    const struct {
        const char* name;
        std::size_t flipAt;  // in the image; npos: intact
        std::set<std::string> failed;
    } cases[] = {
        {"intact", std::string::npos, {}},
        {"bad byte", image0.find(bRun) + 1234, {"job/docs/deep/b.bin: FAILED"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(fileSystem.name) + " " + c.name;
        std::string bytes = image0;
        if (c.flipAt != std::string::npos) {
            // XOR with 0x01 changes that one byte, turning 'b' into 'c'.
            bytes[c.flipAt] ^= 0x01;
        }
        const fsys::path copy = m_work / (name + ".img");
        ASSERT_TRUE(fs::writeFileAtomically(copy, bytes));
        const fsys::path root = extract(copy, name);
        // The list read back from the image matches the kept copy even in the damaged image,
        // because the flipped byte lies outside it.
        EXPECT_EQ(readAll(root / ".lodestack" / "SHA256SUMS"), kept);
        const SumsCheck check = sha256sumCheck(root, m_work);
        // sha256sum exits with 0 when every file matches and 1 when any file fails.
        EXPECT_EQ(check.exitCode, c.failed.empty() ? 0 : 1) << check.output;
        std::set<std::string> failed;
        std::size_t ok = 0;
        // Every line ends in ": OK" or ": FAILED", and together they must count 6 with the odd
        // names (two odd files, empty.txt and the three usual files) or 4 without them.
        for (const std::string& line : text::splitLines(check.output)) {
            if (line.ends_with(": FAILED")) {
                failed.insert(line);
            } else if (line.ends_with(": OK")) {
                ++ok;
            }
        }
        EXPECT_EQ(failed, c.failed) << check.output;
        // Every file of the disc is listed.
        EXPECT_EQ(ok + failed.size(), fileSystem.oddNames ? 6u : 4u) << check.output;
    }
    if (fileSystem.oddNames) {  // the names sha256sum escapes, as it writes them
        // The C++ literals hold the file's text: two spaces after the hash, a doubled backslash
        // for "\", and a backslash followed by "n" for the newline.
        EXPECT_THAT(kept, ::testing::HasSubstr("  job/back\\\\slash\n"));
        EXPECT_THAT(kept, ::testing::HasSubstr("  job/line\\nbreak\n"));
    }
}

// libisofs would write "back_slash" while the list names "back\\slash": the disc fails
// before a byte is written, naming the file.
TEST_F(ChecksumDisc, JolietRefusesANameItWouldChange) {
    // The odd names are on by default, so the backslash name reaches Joliet.
    const fsys::path list = writeList({"Disc = CD", "Checksums = YES", "FileSystem = Joliet"});
    RunResult result;
    burn(list, result);
    // A refused name ends in the "System" outcome, and the cause naming the file travels in
    // value2.
    EXPECT_EQ(result.last().value, "System") << result.console;
    EXPECT_THAT(result.last().value2, ::testing::HasSubstr("job/back\\slash")) << result.console;
    for (const Report& report : result.reports) {
        EXPECT_NE(report.item, "Hashes");
    }
    EXPECT_FALSE(fsys::exists(m_work / "20240131235959-Test001.txt.sha256"));
}

TEST_F(ChecksumDisc, WithoutTheSwitchOrOnIsoNoListIsMade) {
    for (const char* fileSystem : {"FileSystem = UDF", "FileSystem = ISO9660"}) {
        SCOPED_TRACE(fileSystem);
        // ISO9660 is given the switch to show that it still makes no list, while UDF runs without
        // the switch.
        const bool iso = std::string(fileSystem).ends_with("ISO9660");
        const fsys::path list =
            writeList(iso ? std::vector<std::string>{"Disc = CD", "Checksums = YES", fileSystem}
                          : std::vector<std::string>{"Disc = CD", fileSystem});
        RunResult result;
        const fsys::path image = burn(list, result);
        ASSERT_EQ(result.last(), (Report{"", "OK", ""})) << result.console;
        for (const Report& report : result.reports) {
            EXPECT_NE(report.item, "Hashes");
        }
        EXPECT_FALSE(fsys::exists(m_work / "20240131235959-Test001.txt.sha256"));
        const fsys::path root = extract(image, iso ? "iso" : "plain");
        // Checking that the root is not empty guards the absence check below against an extraction
        // that produced nothing.
        EXPECT_FALSE(fsys::is_empty(root));
        EXPECT_FALSE(fsys::exists(root / ".lodestack"));
    }
}

}  // namespace
}  // namespace lodestack::kilnwrite::testing
