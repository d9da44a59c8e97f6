/*
 * Checks how SourceTree, built over a source lister, turns each added source path into a tree. The
 * tree has one node per path component, and file sizes are summed into every folder above them.
 * Overlapping, repeated and unnormalised sources are merged, and empty, relative, root and missing
 * paths are ignored. Folders that cannot be listed are recorded, and sort() orders each folder's
 * children. Most tests use FakeSourceLister, which also counts listings; the fixture at the end
 * runs PosixSourceLister on a real temporary folder. Each test builds the tree with the lister,
 * adds sources, and calls sort() before checking order.
 */
#include "tools/tallyman/source_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tools/tallyman/posix_source_lister.h"
#include "tools/tallyman/tests/fake_source_lister.h"

namespace lodestack::tallyman {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Folder names get a trailing "/", so an expectation tells a folder from a file of the same name.
std::vector<std::string> names(const NodeList& list) {
    std::vector<std::string> result;
    for (const auto& node : list) {
        result.push_back(node->name + (node->isFolder ? "/" : ""));
    }
    return result;
}

// Returns the first node with that name. A missing name throws, so the test fails with the name in
// the message instead of dereferencing nothing.
const DirFileInfo& child(const NodeList& list, const std::string& name) {
    for (const auto& node : list) {
        if (node->name == name) {
            return *node;
        }
    }
    throw std::runtime_error("no node " + name);
}

TEST(SourceTree, SourceGivesOneNodePerPathComponentWithSizesAbove) {
    FakeSourceLister fs;
    fs.addFile("/home/ann/Docs/a.txt", 3, 1000);
    fs.addFile("/home/ann/Docs/deep/b.bin", 4);
    SourceTree tree(fs);
    tree.addSource("/home/ann/Docs");

    ASSERT_THAT(names(tree.topLevel()), ElementsAre("home/"));
    const DirFileInfo& home = *tree.topLevel()[0];
    const DirFileInfo& ann = child(home.children, "ann");
    const DirFileInfo& docs = child(ann.children, "Docs");
    // The ancestors of a source are only made to hold it and are not listed. The source folder and
    // everything under it are listed.
    EXPECT_FALSE(home.enumerated);
    EXPECT_FALSE(ann.enumerated);
    EXPECT_TRUE(docs.enumerated);
    EXPECT_TRUE(child(docs.children, "deep").enumerated);
    // 3 bytes of a.txt plus 4 of b.bin give 7, and that sum reaches every ancestor, including the
    // ones that were never listed.
    EXPECT_EQ(home.size, 7u);
    EXPECT_EQ(ann.size, 7u);
    EXPECT_EQ(docs.size, 7u);
    EXPECT_EQ(child(docs.children, "a.txt").lastWriteTime, 1000);
    EXPECT_EQ(tree.largestFileSize(), 4u);
}

TEST(SourceTree, OverlappingSourcesAddNothingTwice) {
    FakeSourceLister fs;
    fs.addFile("/d/x/a", 5);
    fs.addFile("/d/x/b", 7);
    fs.addFile("/d/c", 11);
    SourceTree tree(fs);
    tree.addSource("/d/x/a");  // a file first, then its folder
    tree.addSource("/d/x");
    tree.addSource("/d/x/");  // the same source again
    tree.addSource("/d");
    // This path resolves to /d/x again, so it adds nothing.
    tree.addSource("/d/./x/../x");

    const DirFileInfo& d = *tree.topLevel()[0];
    const DirFileInfo& x = child(d.children, "x");
    EXPECT_THAT(names(x.children), ElementsAre("a", "b"));
    // Each file is counted once across all five adds: x holds 5 + 7 = 12, and d holds 12 + 11 =
    // 23.
    EXPECT_EQ(x.size, 12u);
    EXPECT_EQ(d.size, 23u);
    // Adding /d after /d/x does not list /d/x a second time.
    EXPECT_EQ(fs.listings("/d/x"), 1);
    EXPECT_EQ(fs.listings("/d"), 1);
}

TEST(SourceTree, SourcesSharingATopFolderMeetInOneNode) {
    FakeSourceLister fs;
    fs.addFile("/data/a", 1);
    fs.addFile("/data/other/b", 2);
    SourceTree tree(fs);
    tree.addSource("/data/a");
    tree.addSource("/data/other");
    ASSERT_THAT(names(tree.topLevel()), ElementsAre("data/"));
    EXPECT_THAT(names(tree.topLevel()[0]->children), ElementsAre("a", "other/"));
    EXPECT_EQ(tree.topLevel()[0]->size, 3u);
}

TEST(SourceTree, NamesDifferingInCaseStayTwoNodes) {
    FakeSourceLister fs;
    fs.addFile("/d/File", 1);
    fs.addFile("/d/file", 2);
    SourceTree tree(fs);
    tree.addSource("/d/File");
    tree.addSource("/d/file");
    EXPECT_THAT(names(tree.topLevel()[0]->children), ElementsAre("File", "file"));
}

TEST(SourceTree, MissingRelativeAndRootSourcesAreIgnored) {
    FakeSourceLister fs;
    fs.addFile("/d/a", 1);
    SourceTree tree(fs);
    // "d/a" is refused for being relative even though /d/a exists; "", "/" and "//" are refused as
    // well.
    for (const char* path : {"/d/missing", "d/a", "", "/", "//"}) {
        tree.addSource(path);
    }
    EXPECT_TRUE(tree.topLevel().empty());
}

TEST(SourceTree, FolderThatCannotBeListedIsEmptyAndNamedForTheReport) {
    FakeSourceLister fs;
    fs.addFile("/d/locked/secret", 9);
    fs.addFile("/d/open/a", 1);
    fs.makeUnlistable("/d/locked");
    SourceTree tree(fs);
    tree.addSource("/d");
    const DirFileInfo& locked = child(tree.topLevel()[0]->children, "locked");
    // The unlistable folder still counts as enumerated but stays empty. Its 9 bytes are left out
    // of d, which holds only 1.
    EXPECT_TRUE(locked.enumerated);
    EXPECT_TRUE(locked.children.empty());
    EXPECT_EQ(tree.topLevel()[0]->size, 1u);
    EXPECT_EQ(tree.unlistableFolders(), std::vector<std::string>{"/d/locked"});
}

TEST(SourceTree, SortPutsFoldersFirstAndComparesLettersWithoutCase) {
    FakeSourceLister fs;
    for (const char* name : {"b", "_x", "B2", "a", "Zeta", "ab", "A", "~", "é", "Ä"}) {
        fs.addFile(std::string("/d/") + name, 1);
    }
    // Folders come first and are compared without case, so "Adir" sorts before "zdir".
    fs.addFolder("/d/zdir");
    fs.addFolder("/d/Adir");
    SourceTree tree(fs);
    tree.addSource("/d");
    tree.sort();
    // Letters a to z count as A to Z, so "_" (0x5F) sorts after them and "~" after
    // that; a name that is a prefix of another comes first; "a" and "A" keep their
    // listing order; non-ASCII letters sort by UTF-16 code unit.
    EXPECT_THAT(names(tree.topLevel()[0]->children),
                ElementsAreArray(
                    {"Adir/", "zdir/", "a", "A", "ab", "b", "B2", "Zeta", "_x", "~", "Ä", "é"}));
}

// The real file system: special entries and links are left out, hidden ones are in.
class PosixListerTest : public testing::Test {
protected:
    // The folder name carries the process id so that parallel test processes do not share it, and
    // remove_all clears whatever an earlier run left behind.
    void SetUp() override {
        m_root = std::filesystem::temp_directory_path() /
                 ("tallyman-lister-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "sub");
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(m_root / name, std::ios::binary) << bytes;
    }

    std::filesystem::path m_root;
};

TEST_F(PosixListerTest, ListsRegularFilesAndFoldersOnly) {
    write("plain", "12345");
    write(".hidden", "12");
    write("sub/inner", "1");
    std::filesystem::create_symlink(m_root / "plain", m_root / "link");
    std::filesystem::create_directory_symlink(m_root / "sub", m_root / "linkdir");
    ASSERT_EQ(mkfifo((m_root / "fifo").c_str(), 0600), 0);

    PosixSourceLister lister;
    SourceTree tree(lister);
    tree.addSource(m_root.string());
    // Adding the symlink itself as a source adds nothing, since links are left out.
    tree.addSource((m_root / "link").string());
    tree.sort();

    const DirFileInfo* node = tree.topLevel()[0].get();
    // Walks down from "/" through the path components to the temporary folder. Each ancestor holds
    // only this one chain, so child 0 is the next component.
    while (node->name != m_root.filename().string()) {
        node = node->children[0].get();
    }
    EXPECT_THAT(names(node->children), ElementsAre("sub/", ".hidden", "plain"));
    // plain 5 + .hidden 2 + sub/inner 1 = 8. The link, the folder link and the fifo add nothing.
    EXPECT_EQ(node->size, 8u);
    struct stat info {};
    ASSERT_EQ(stat((m_root / "plain").c_str(), &info), 0);
    // lastWriteTime holds whole seconds of the modification time.
    EXPECT_EQ(child(node->children, "plain").lastWriteTime, info.st_mtim.tv_sec);
}

}  // namespace
}  // namespace lodestack::tallyman
