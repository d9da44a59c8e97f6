/*
 * Tests FileTree, built from rows of folder path, file name, size and date, either through
 * FileTreeBuilder or by loading a job database's FileInfo table. Each folder path is split on "/"
 * into nested folder nodes under kRoot, with children sorted byte-wise, so upper case comes before
 * lower case, while files keep the order their rows came in. Folders are addressed by FolderId,
 * and parent, children and row let a caller walk up and down the tree the way a tree view asks for
 * it.
 */
#include "app/catalogue/model/file_tree.h"

#include <gtest/gtest.h>

#include "app/catalogue/tests/catalogue_test_folder.h"
#include "app/catalogue/tests/job_db_fixture.h"

namespace lodestack::catalogue {
namespace {

// Names of a folder's child folders in tree order.
std::vector<std::string> childNames(const FileTree& tree, FolderId folder) {
    std::vector<std::string> names;
    for (const FolderId child : tree.children(folder)) {
        names.emplace_back(tree.folderName(child));
    }
    return names;
}

// Names of a folder's files in row order.
std::vector<std::string> fileNames(const FileTree& tree, FolderId folder) {
    std::vector<std::string> names;
    for (const auto& file : tree.files(folder)) {
        names.emplace_back(tree.fileName(file));
    }
    return names;
}

TEST(FileTreeTest, NestsPathLevelsAndSortsFoldersCaseSensitively) {
    FileTreeBuilder builder;
    builder.add("home/ann/Docs", "b.txt", 1, "2024-01-01 00:00:00");
    builder.add("home/ann/Docs", "a.txt", 2, "2024-01-02 00:00:00");
    builder.add("home/Zed", "z.bin", 3, "");
    builder.add("home/ann", "top.txt", 4, "");
    builder.add("C/Data", "upper", 5, "");
    builder.add("c/Data", "lower", 6, "");
    builder.add("home/ann/Docs", "c.txt", 7, "");  // the same folder, not adjacent
    // finish takes the builder as an rvalue, so the builder is used up here.
    const FileTree tree = std::move(builder).finish();

    // "C", "c" and "home" are separate folders, with "C" before "c" in byte order.
    EXPECT_EQ(childNames(tree, FileTree::kRoot), (std::vector<std::string>{"C", "c", "home"}));
    const auto home = *tree.findFolder("home");
    // "Zed" sorts before "ann" for the same reason.
    EXPECT_EQ(childNames(tree, home), (std::vector<std::string>{"Zed", "ann"}));
    const auto docs = *tree.findFolder("home/ann/Docs");
    EXPECT_EQ(fileNames(tree, docs), (std::vector<std::string>{"b.txt", "a.txt", "c.txt"}))
        << "files keep their row order";
    // Index 1 is "a.txt", the second row added to Docs.
    EXPECT_EQ(tree.files(docs)[1].size, 2u);
    EXPECT_EQ(tree.fileDate(tree.files(docs)[1]), "2024-01-02 00:00:00");
    EXPECT_EQ(fileNames(tree, *tree.findFolder("home/ann")), (std::vector<std::string>{"top.txt"}));
    EXPECT_EQ(fileNames(tree, *tree.findFolder("c/Data")), (std::vector<std::string>{"lower"}));
    EXPECT_EQ(tree.parent(docs), *tree.findFolder("home/ann"));
    // row is a folder's index among its parent's children.
    EXPECT_EQ(tree.children(tree.parent(docs))[tree.row(docs)], docs);
    EXPECT_EQ(tree.fileCount(), 7u);
}

// An empty path gives one nameless top-level folder, and a trailing "/" gives a nameless child
// folder.
TEST(FileTreeTest, AnEmptyPathIsOneTopLevelNodeWithoutName) {
    FileTreeBuilder builder;
    builder.add("", "at-root.txt", 1, "");
    builder.add("a/", "under-empty-level.txt", 1, "");
    const FileTree tree = std::move(builder).finish();

    EXPECT_EQ(childNames(tree, FileTree::kRoot), (std::vector<std::string>{"", "a"}));
    EXPECT_EQ(fileNames(tree, *tree.findFolder("")), (std::vector<std::string>{"at-root.txt"}));
    EXPECT_EQ(childNames(tree, *tree.findFolder("a")), (std::vector<std::string>{""}));
    EXPECT_EQ(fileNames(tree, *tree.findFolder("a/")),
              (std::vector<std::string>{"under-empty-level.txt"}));
}

// A size of 5'000'000'000 does not fit 32 bits and must come back whole.
TEST(FileTreeTest, LoadsEveryFileInfoRowOfADatabase) {
    const auto file = testing::freshFolder("db") / "job.db";
    testing::writeJobDatabase(
        file, testing::JobRow{},
        {{"home/ann", "big.iso.001", 5'000'000'000ULL, 1, "2010-05-06 14:03:09"},
         {"home/ann", "big.iso.002.end", 7, 2, "2010-05-06 14:03:09"},
         {"home", "readme", 0, 2, "2011-01-01 00:00:00"}});

    const auto tree = FileTree::load(file);

    ASSERT_TRUE(tree) << tree.error().message;
    const auto ann = *tree->findFolder("home/ann");
    ASSERT_EQ(tree->files(ann).size(), 2u);
    EXPECT_EQ(tree->files(ann)[0].size, 5'000'000'000ULL);
    EXPECT_EQ(tree->fileName(tree->files(ann)[1]), "big.iso.002.end");
    EXPECT_EQ(tree->fileDate(tree->files(ann)[0]), "2010-05-06 14:03:09");
}

// A table JobInfo without FileInfo fails to load, and so does a file that does not exist.
TEST(FileTreeTest, ADatabaseWithoutFileInfoFailsToLoad) {
    const auto file = testing::freshFolder("db") / "job.db";
    testing::execute(file, "CREATE TABLE JobInfo (JobID TEXT)");
    EXPECT_FALSE(FileTree::load(file));
    EXPECT_FALSE(FileTree::load(file.parent_path() / "missing.db"));
}

}  // namespace
}  // namespace lodestack::catalogue
