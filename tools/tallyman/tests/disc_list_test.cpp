/*
 * Tests FileDiscListStore, which writes a disc list as a file through start, addLine and finish.
 * The bytes must equal text::encodeUtf16LeLines of all lines, and a list appears only at finish.
 * abandon, or destroying the store, leaves no file behind. Finishing over a link writes through it
 * and keeps the target's mode. Each test works in a temporary folder, emptied before and after.
 */
#include "tools/tallyman/disc_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/text/text.h"
#include "tests/support/files.h"

namespace lodestack::tallyman {
namespace {

namespace fs = std::filesystem;

class DiscListFile : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel test processes apart; remove_all clears what an
        // interrupted run left.
        m_dir = fs::temp_directory_path() / ("tallyman-list-" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_path = (m_dir / "T001.txt").string();
    }
    void TearDown() override { fs::remove_all(m_dir); }

    Result<void> write(const std::vector<std::string>& lines) {
        m_store.start(m_path);
        for (const std::string& line : lines) {
            m_store.addLine(line);
        }
        return m_store.finish();
    }
    // Lists every name in the folder, so a temporary file left beside the list fails the check.
    std::vector<std::string> filesInFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    fs::path m_dir;
    std::string m_path;
    FileDiscListStore m_store;
};

// The writer burns what these bytes say: written line by line, they must equal the
// whole list encoded at once.
TEST_F(DiscListFile, BytesEqualTheWholeListEncodedAtOnce) {
    std::vector<std::string> longList;
    for (int i = 0; i < 40000; ++i) {  // several flushes of the write buffer
        longList.push_back("DATA=d/file" + std::to_string(i) + ".dat</src/d/file" +
                           std::to_string(i) + ".dat");
    }
    // An empty list, a blank line and padding that must stay, multi-byte characters, and the long
    // list; each case rewrites the same path, so all but the first replace a file.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"Label = A-001", "", "  Speed = MAX  "},
        {"DATA=\xC3\xA4\xE6\x97\xA5/\xF0\x9F\x98\x80<\xC3\xA4"},  // two- to four-byte characters
        longList,
    };
    for (const auto& lines : cases) {
        ASSERT_TRUE(write(lines));
        EXPECT_EQ(test_support::readFile(m_path), text::encodeUtf16LeLines(lines)) << lines.size();
    }
    EXPECT_THAT(filesInFolder(), testing::ElementsAre("T001.txt"));
}

TEST_F(DiscListFile, AbandonedListLeavesTheEarlierFileAndNoTemporary) {
    ASSERT_TRUE(write({"first"}));
    m_store.start(m_path);
    m_store.addLine("second");
    m_store.abandon();
    // abandon leaves the earlier finished list untouched.
    EXPECT_EQ(test_support::readFile(m_path), text::encodeUtf16LeLines({"first"}));
    {
        FileDiscListStore dropped;  // an unfinished list dies with its store
        dropped.start((m_dir / "T002.txt").string());
        dropped.addLine("x");
    }
    EXPECT_THAT(filesInFolder(), testing::ElementsAre("T001.txt"));
}

// A list synced ahead (on a second thread) shows only at finish, with every line,
// also one added after the sync; one abandoned after its sync leaves nothing.
TEST_F(DiscListFile, ListSyncedAheadShowsWholeAtFinishOrNotAtAll) {
    m_store.start(m_path);
    m_store.addLine("DATA=a<b");
    m_store.syncAhead();
    // Synced, yet not visible at the final path.
    EXPECT_FALSE(fs::exists(m_path));
    m_store.addLine("DATA=late<c");
    ASSERT_TRUE(m_store.finish());
    EXPECT_EQ(test_support::readFile(m_path),
              text::encodeUtf16LeLines({"DATA=a<b", "DATA=late<c"}));

    m_store.start((m_dir / "T002.txt").string());
    m_store.addLine("DATA=x<y");
    m_store.syncAhead();
    m_store.abandon();
    EXPECT_THAT(filesInFolder(), testing::ElementsAre("T001.txt"));
}

TEST_F(DiscListFile, FolderThatIsGoneFailsAtFinish) {
    m_path = (m_dir / "missing" / "T001.txt").string();
    EXPECT_FALSE(write({"DATA=a<b"}));
    // The store does not create the missing folder.
    EXPECT_FALSE(fs::exists(m_dir / "missing"));
}

TEST_F(DiscListFile, ReplacedListKeepsItsModeAndItsLink) {
    const fs::path real = m_dir / "real.txt";
    test_support::writeFile(real, "old");
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    // m_path becomes a link to real; 0640 is read and write for the owner, read for the group.
    fs::create_symlink(real, m_path);
    ASSERT_TRUE(write({"new"}));
    EXPECT_TRUE(fs::is_symlink(m_path));
    EXPECT_EQ(test_support::readFile(real), text::encodeUtf16LeLines({"new"}));
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace lodestack::tallyman
