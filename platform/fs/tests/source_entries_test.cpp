/*
 * Builds one entry of each kind in a per-test folder under dataFolder(): a folder, a regular file,
 * a FIFO, links to a file, to a folder and to nothing, and a bound Unix socket. It then checks
 * that sourceEntryAt and visitSourceFolder both keep exactly the folder and the file, with the
 * same kind and size from each. It also checks that a visit stops at the first false, that an
 * unopenable path reports false, and how childPath joins a folder and a name.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/fs/folders.h"
#include "platform/fs/source_entries.h"

namespace lodestack::fs {
namespace {

namespace stdfs = std::filesystem;

// One entry of every kind a source folder may hold.
class SourceEntriesTest : public testing::Test {
protected:
    void SetUp() override {
        stdfs::create_directories(m_root / "sub");
        std::ofstream(m_root / "file.bin") << "12345";
        ASSERT_EQ(mkfifo((m_root / "pipe").c_str(), 0600), 0);
        stdfs::create_symlink(m_root / "file.bin", m_root / "link");
        stdfs::create_directory_symlink(m_root / "sub", m_root / "dirlink");
        stdfs::create_symlink(m_root / "gone", m_root / "dangling");
        // bind creates the socket's node in the folder; the socket stays open until TearDown.
        makeSocket(m_root / "sock");
    }
    void TearDown() override {
        if (m_socket >= 0) {
            ::close(m_socket);
        }
    }

    void makeSocket(const stdfs::path& path) {
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(m_socket, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path is a fixed-size array, so the path and its terminating NUL must fit in it
        // before strcpy.
        ASSERT_LT(path.string().size(), sizeof address.sun_path);
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }

    stdfs::path m_root =
        dataFolder() / testing::UnitTest::GetInstance()->current_test_info()->name();
    int m_socket = -1;
};

TEST_F(SourceEntriesTest, OnlyFoldersAndRegularFilesAreKept) {
    struct Case {
        const char* name;
        bool kept;
        bool isFolder;
        std::uint64_t size;
    };
    // "missing" has no entry at all and must read as not kept, like the skipped kinds; file.bin
    // holds the five bytes written in SetUp.
    const Case cases[] = {
        {"file.bin", true, false, 5}, {"sub", true, true, 0},       {"pipe", false, false, 0},
        {"link", false, false, 0},    {"dirlink", false, false, 0}, {"dangling", false, false, 0},
        {"sock", false, false, 0},    {"missing", false, false, 0},
    };
    // std::less<> lets find take the case's const char* name without building a string.
    std::map<std::string, SourceEntry, std::less<>> visited;
    ASSERT_TRUE(
        visitSourceFolder(m_root.string(), [&](std::string_view name, const SourceEntry& e) {
            visited.emplace(std::string(name), e);
            return true;
        }));
    for (const auto& c : cases) {
        const auto direct = sourceEntryAt((m_root / c.name).string());
        const auto listed = visited.find(c.name);
        ASSERT_EQ(direct.has_value(), c.kept) << c.name;
        ASSERT_EQ(listed != visited.end(), c.kept) << c.name;
        if (c.kept) {
            EXPECT_EQ(direct->isFolder, c.isFolder) << c.name;
            EXPECT_EQ(listed->second.isFolder, c.isFolder) << c.name;
            EXPECT_EQ(direct->size, c.size) << c.name;
            EXPECT_EQ(listed->second.size, c.size) << c.name;
        }
    }
    EXPECT_EQ(visited.size(), 2u);  // no "." or ".."
}

TEST_F(SourceEntriesTest, TheVisitStopsWhenAskedAndAnUnreadableFolderIsReported) {
    int calls = 0;
    EXPECT_TRUE(visitSourceFolder(m_root.string(), [&](std::string_view, const SourceEntry&) {
        ++calls;
        return false;
    }));
    // Returning false after the first kept entry ends the walk, yet the call returns true because
    // the folder could be opened.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(visitSourceFolder((m_root / "missing").string(),
                                   [](std::string_view, const SourceEntry&) { return true; }));
    // opendir fails on a regular file, so a file path is reported the same way as a missing
    // folder.
    EXPECT_FALSE(visitSourceFolder((m_root / "file.bin").string(),
                                   [](std::string_view, const SourceEntry&) { return true; }));
}

TEST(SourceEntryPath, HasOneSlashBetweenFolderAndName) {
    EXPECT_EQ(childPath("/a", "b"), "/a/b");
    // A folder that already ends in "/" gets no second one, and a name containing a space is
    // copied unchanged.
    EXPECT_EQ(childPath("/", "b"), "/b");
    EXPECT_EQ(childPath("/a/", "b c"), "/a/b c");
}

}  // namespace
}  // namespace lodestack::fs
