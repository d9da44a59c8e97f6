// `lodestack archive` says what stops a job that the real planner or the count
// refuses, naming the file, folder or setting; overlapping sources are archived once.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/fs/folders.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"

namespace lodestack::console {
namespace {

namespace stdfs = std::filesystem;
using test_support::runProgram;
using test_support::writeFile;

// name names the test, the source folder and the image folder; settings becomes Setting.ini; make
// adds the offending content beside small.txt.
struct MessageCase {
    const char* name;
    std::string settings;
    std::function<void(const stdfs::path& sources)> make;
    std::vector<std::string> said;  // in the console output, in this order
};

class LodestackArchiveMessage : public ::testing::TestWithParam<MessageCase> {};

// Exit code 1, the phrases of said in order, no planned-file count and an empty image folder show
// that the job stopped before planning finished and before any disc was written.
TEST_P(LodestackArchiveMessage, NamesWhatStoppedTheJobAndExitsOne) {
    const auto& c = GetParam();
    const stdfs::path home = fs::dataFolder();
    writeFile(home / "Setting.ini", c.settings);
    const stdfs::path sources = home / "Sources" / c.name;
    writeFile(sources / "small.txt", "small\n");
    c.make(sources);
    const stdfs::path images = home / "images" / c.name;
    stdfs::create_directories(images);

    // Each case gets its own empty images folder as the device, so the emptiness check below sees
    // only this run.
    const auto archive =
        runProgram("lodestack", {"archive", "--json", "--device", "images:" + images.string(),
                                 "--disc", "CD", sources.string()});
    EXPECT_EQ(archive.exitCode, 1) << archive.console;
    std::size_t at = 0;
    for (const auto& text : c.said) {
        // Searching from the previous match's position makes the phrases count only in the order
        // listed.
        at = archive.console.find(text, at);
        EXPECT_NE(at, std::string::npos) << text << "\n" << archive.console;
    }
    EXPECT_EQ(archive.console.find("number of planned files"), std::string::npos)
        << archive.console;
    EXPECT_TRUE(stdfs::is_empty(images)) << "no disc is written";
    // Removed with the helper paired with makeDeepTree, which the over-long path case needs.
    test_support::removeDeepTree(sources);
}

// 255 bytes, the usual limit of a name on a local file system, so the file can be made here, while
// the planner still refuses it for a disc.
const std::string kLongName(255, 'n');

// The two CDSpace cases show that values below 1 and above 700 are refused, with the setting
// quoted as written, even 99999999999, which exceeds a 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Cases, LodestackArchiveMessage,
    ::testing::Values(
        MessageCase{"NameLongerThanADiscHolds",
                    "",
                    [](const stdfs::path& sources) { writeFile(sources / kLongName, "x"); },
                    {"The job cannot be planned: ", "/" + kLongName + ": name ",
                     "longer than a disc can hold"}},
        MessageCase{"PathOverTheLimit",
                    "",
                    [](const stdfs::path& sources) { test_support::makeDeepTree(sources); },
                    {"the folder cannot be listed: the path is ",
                     " bytes long, over the limit of 4095 bytes"}},
        MessageCase{"NegativeCapacity",
                    "[Burn]\nCDSpace=-5\n",
                    [](const stdfs::path&) {},
                    {"The setting [Burn] CDSpace = -5 in Setting.ini lies outside its allowed "
                     "range of 1 to 700 MB."}},
        MessageCase{"CapacityAboveTheDisc",
                    "[Burn]\nCDSpace=99999999999\n",
                    [](const stdfs::path&) {},
                    {"The setting [Burn] CDSpace = 99999999999 in Setting.ini lies outside its "
                     "allowed range of 1 to 700 MB."}}),
    [](const auto& info) { return std::string(info.param.name); });

// Overlap is reported and the job still succeeds: exit 0 and an end result "S", with a message for
// the nested folder and one for the duplicate.
TEST(LodestackArchiveSources, InsideAnotherOrGivenTwiceAreArchivedOnceAndSaidSo) {
    const stdfs::path home = fs::dataFolder();
    writeFile(home / "Setting.ini", "");
    const stdfs::path sources = home / "Overlap";
    writeFile(sources / "a.txt", "a\n");
    writeFile(sources / "sub/b.txt", "b\n");
    const stdfs::path images = home / "overlap-images";
    stdfs::create_directories(images);

    // The nested folder comes before its parent, so its containment is detected whatever the order
    // of the arguments.
    const auto archive = runProgram(
        "lodestack", {"archive", "--json", "--device", "images:" + images.string(), "--disc", "CD",
                      (sources / "sub").string(), sources.string(), sources.string()});
    EXPECT_EQ(archive.exitCode, 0) << archive.console;
    EXPECT_NE(archive.console.find((sources / "sub").string() + " lies inside " + sources.string() +
                                   ": its files are archived once"),
              std::string::npos)
        << archive.console;
    EXPECT_NE(
        archive.console.find(sources.string() + " is given twice: its files are archived once"),
        std::string::npos)
        << archive.console;
    // With --json the end event carries "result":"S", matched here as raw text in the output.
    EXPECT_NE(archive.console.find("\"result\":\"S\""), std::string::npos) << archive.console;
}

}  // namespace
}  // namespace lodestack::console
