// The tree both writers walk: completed, checked and ordered.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "recorder/image/disc_tree.h"

namespace lodestack::image {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A file entry with a made-up source under "/src" and a size of 1; these tests look only at the
// tree built from its disc path.
TreeEntry file(const std::string& path) {
    TreeEntry entry;
    entry.discPath = path;
    entry.source = "/src/" + path;
    entry.size = 1;
    return entry;
}

// A folder entry carries only its disc path and the folder flag, with no source or size.
TreeEntry folder(const std::string& path) {
    TreeEntry entry;
    entry.discPath = path;
    entry.isFolder = true;
    return entry;
}

// Relies on a node's children lying next to each other in tree.nodes, from firstChild for
// childCount nodes. For example, firstChild 1 and childCount 2 give nodes 1 and 2.
std::vector<std::string> childNames(const DiscTree& tree, std::uint32_t index) {
    std::vector<std::string> names;
    const DiscNode& node = tree.nodes[index];
    for (std::uint32_t c = node.firstChild; c < node.firstChild + node.childCount; ++c) {
        names.push_back(tree.nodes[c].name);
    }
    return names;
}

TEST(DiscTree, FoldersComeFirstAndLettersCompareAsUpperCase) {
    // "_" sorts after "A"-"Z" but before "a"-"z": case-blind order puts it after every letter.
    auto tree =
        buildDiscTree({file("b.txt"), file("_x"), file("A.txt"), file("a.txt"), folder("zeta"),
                       file("abc"), file("ab"), file("C.txt"), file("dir/x")},
                      0);
    ASSERT_TRUE(tree.ok());
    // Both folders, the implied "dir" and the listed "zeta", come first. "A.txt" and "a.txt"
    // compare equal as upper case, "ab" sorts before "abc" as its prefix, and "C.txt" falls
    // between "b.txt" and "_x".
    EXPECT_THAT(childNames(*tree, 0),
                ElementsAre("dir", "zeta", "A.txt", "a.txt", "ab", "abc", "b.txt", "C.txt", "_x"));
}

TEST(DiscTree, CreatesImpliedFoldersWithTheImageTime) {
    TreeEntry listed = folder("a/listed");
    listed.mtimeSeconds = 42;
    auto tree = buildDiscTree({file("a/b/c/deep.txt"), listed}, 1000);
    ASSERT_TRUE(tree.ok());
    // The nodes are numbered level by level: root 0, a 1, b 2, listed 3, c 4, deep.txt 5. The
    // indices below rely on that.
    ASSERT_EQ(tree->nodes.size(), 6u);  // root, a, b, listed, c, deep.txt
    EXPECT_THAT(childNames(*tree, 0), ElementsAre("a"));
    EXPECT_THAT(childNames(*tree, 1), ElementsAre("b", "listed"));
    // "a" is only implied by deeper paths, so it takes the image time 1000; "listed" keeps its own
    // 42.
    EXPECT_EQ(tree->nodes[1].mtimeSeconds, 1000);
    EXPECT_EQ(tree->nodes[3].mtimeSeconds, 42);
    // pathOf rebuilds the slash-joined path by following parent links up from node 5.
    EXPECT_EQ(tree->pathOf(5), "a/b/c/deep.txt");
    EXPECT_EQ(tree->nodes[tree->nodes[5].parent].name, "c");
}

TEST(DiscTree, RefusesPathsThatCannotBeOnADisc) {
    struct Case {
        std::vector<TreeEntry> entries;
        const char* why;
    };
    // Each case pairs the entries with a phrase the error must contain. "." and ".." are refused
    // rather than resolved, and a file and a folder with one path count as listed twice. "/"
    // leaves no name once its slashes are dropped.
    const Case cases[] = {
        {{file("a//b")}, "empty name"},
        {{file("a/../b")}, "\".\" or \"..\""},
        {{file("a/./b")}, "\".\" or \"..\""},
        {{file("bad\xff.txt")}, "UTF-8"},
        {{file("same"), file("same")}, "listed twice"},
        {{file("same"), folder("same")}, "listed twice"},
        {{file("f"), file("f/inside")}, "a file stands where a folder is needed"},
        {{file("/")}, "a file needs a name"},
    };
    for (const Case& c : cases) {
        auto tree = buildDiscTree(c.entries, 0);
        ASSERT_FALSE(tree.ok()) << c.why;
        EXPECT_THAT(tree.error().message, HasSubstr(c.why));
    }
}

TEST(DiscTree, MergesAFolderListedTwiceAndIgnoresOuterSlashes) {
    // Once outer slashes are dropped, "docs/" and "/docs" name one folder, and they merge instead
    // of failing as "listed twice" the way two files do.
    auto tree = buildDiscTree({folder("docs/"), folder("/docs"), file("/docs/a.txt")}, 0);
    ASSERT_TRUE(tree.ok());
    EXPECT_THAT(childNames(*tree, 0), ElementsAre("docs"));
    EXPECT_THAT(childNames(*tree, 1), ElementsAre("a.txt"));
}

}  // namespace
}  // namespace lodestack::image
