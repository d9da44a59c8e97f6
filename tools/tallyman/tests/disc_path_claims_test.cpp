/*
 * Tests DiscPathClaims, which records for each disc path the source that claimed it first. claim
 * stores a source for a path. claimOwnName claims a path for a tree node, returning no value when
 * it was free or the earlier source when taken. contains matches whole paths only, and clear
 * empties the table. The fixture's folder d holds "x\xFF" and "x%FF", which meet at "d/x%FF".
 */
#include "tools/tallyman/disc_path_claims.h"

#include <gtest/gtest.h>

#include "tools/tallyman/tests/fake_source_lister.h"

namespace lodestack::tallyman {
namespace {

class DiscPathClaimsTest : public testing::Test {
protected:
    void SetUp() override {
        m_fs.addFile("/d/a", 1);
        m_fs.addFile("/d/x\xFF", 1);
        m_fs.addFile("/d/x%FF", 1);
        m_tree.addSource("/d");
    }
    const DirFileInfo& file(const std::string& name) {
        // Looks among the children of the only top-level node, d; an unknown name throws, failing
        // the test.
        for (const auto& node : m_tree.topLevel().at(0)->children) {
            if (node->name == name) {
                return *node;
            }
        }
        throw std::runtime_error("no file " + name);
    }

    FakeSourceLister m_fs;
    SourceTree m_tree{m_fs};
    DiscPathClaims m_claims;
};

TEST_F(DiscPathClaimsTest, TakenPathNamesTheSourceThatTookItFirst) {
    // The first file takes the name; the second, whose own name already reads "x%FF", finds it
    // taken and gets the first one's source path.
    EXPECT_FALSE(m_claims.claimOwnName(file("x\xFF"), "d/x%FF"));
    EXPECT_EQ(m_claims.claimOwnName(file("x%FF"), "d/x%FF"), "/d/x\xFF");
    EXPECT_FALSE(m_claims.claimOwnName(file("a"), "d/a"));

    m_claims.claim("d/b.001", "/target/b.1234.001");
    m_claims.claim("d/b.001", "/target/other");  // the first source stays
    EXPECT_EQ(m_claims.claimOwnName(file("a"), "d/b.001"), "/target/b.1234.001");
}

TEST_F(DiscPathClaimsTest, ContainsOnlyTheWholePathUntilCleared) {
    EXPECT_FALSE(m_claims.claimOwnName(file("a"), "d/a"));
    // claim takes any source string; "/d/a" here need not belong to the claimed path.
    m_claims.claim("d/a - Copy", "/d/a");
    for (const char* path : {"d/a", "d/a - Copy"}) {
        EXPECT_TRUE(m_claims.contains(path)) << path;
    }
    // A prefix, the parent folder, a trailing "/" or another case of a claimed path is not
    // contained.
    for (const char* path : {"d", "d/", "d/a - Cop", "D/A"}) {
        EXPECT_FALSE(m_claims.contains(path)) << path;
    }
    m_claims.clear();
    EXPECT_FALSE(m_claims.contains("d/a"));
    EXPECT_FALSE(m_claims.claimOwnName(file("a"), "d/a"));
}

// Enough paths that the table grows many times and short hashes meet (two pairs among
// the claimed paths, a dozen more against the unclaimed ones): a hash alone is never
// taken for the path.
TEST_F(DiscPathClaimsTest, ManyPathsEachKeepTheirOwnSource) {
    constexpr int kPaths = 200000;
    for (int i = 0; i < kPaths; ++i) {
        m_claims.claim("d/f" + std::to_string(i), "/s/" + std::to_string(i));
    }
    for (int i = 0; i < kPaths; ++i) {
        // Every claimed path returns its own source, and no unclaimed "d/g" path is found.
        ASSERT_EQ(m_claims.claimOwnName(file("a"), "d/f" + std::to_string(i)),
                  "/s/" + std::to_string(i));
        ASSERT_FALSE(m_claims.contains("d/g" + std::to_string(i))) << i;
    }
}

}  // namespace
}  // namespace lodestack::tallyman
