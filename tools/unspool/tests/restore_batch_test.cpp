// Restored files made durable together: nothing takes its name or is reported before
// the flush, and then everything comes out in the order it happened.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tools/unspool/copy/restore_batch.h"

namespace lodestack::unspool {
namespace {

namespace fsys = std::filesystem;
using test_support::readTree;
using test_support::writeFile;

class RestoreBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fsys::temp_directory_path() /
                   ("restore-batch-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fsys::remove_all(m_folder);
        fsys::create_directories(m_folder);
        auto opened = FolderHandle::open(RestoreFolder{m_folder.string(), {}, false}, false);
        ASSERT_TRUE(opened);
        m_handle = std::make_shared<const FolderHandle>(std::move(*opened));
    }
    void TearDown() override { fsys::remove_all(m_folder); }

    // A complete file under its hidden name.
    SealedFile sealed(const std::string& content) {
        auto file = NewFile::create(m_handle);
        EXPECT_TRUE(file);
        EXPECT_TRUE(file->append(std::as_bytes(std::span(content))));
        auto done = file->seal();
        EXPECT_TRUE(done);
        return std::move(*done);
    }

    void add(const std::string& name, const std::string& content, bool replace = false) {
        m_batch.add(sealed(content), name, replace, content.size(), [this, name](bool placed) {
            m_log.push_back(name + (placed ? " placed" : " failed"));
        });
    }
    void report(const std::string& text) {
        m_batch.report([this, text] { m_log.push_back(text); });
    }

    fsys::path m_folder;
    std::shared_ptr<const FolderHandle> m_handle;
    RestoreBatch m_batch;
    std::vector<std::string> m_log;
};

TEST_F(RestoreBatchTest, FilesAndReportsWaitForTheFlushAndKeepTheirOrder) {
    report("before any file");
    add("a.txt", "alpha");
    report("after a");
    add("b.txt", "beta");
    report("after b");

    EXPECT_EQ(m_log, std::vector<std::string>{"before any file"});
    EXPECT_FALSE(fsys::exists(m_folder / "a.txt"));
    EXPECT_TRUE(m_batch.claims(*m_handle, "a.txt"));
    EXPECT_FALSE(m_batch.claims(*m_handle, "c.txt"));

    m_batch.flush();

    EXPECT_EQ(m_log, (std::vector<std::string>{"before any file", "a.txt placed", "after a",
                                               "b.txt placed", "after b"}));
    // readTree also shows any hidden file left behind.
    EXPECT_EQ(readTree(m_folder),
              (std::map<std::string, std::string>{{"a.txt", "alpha"}, {"b.txt", "beta"}}));
    EXPECT_FALSE(m_batch.claims(*m_handle, "a.txt"));
    report("after the flush");
    EXPECT_EQ(m_log.back(), "after the flush");
}

TEST_F(RestoreBatchTest, AFileWhoseNameIsTakenFailsAloneAndLeavesNothingBehind) {
    writeFile(m_folder / "b.txt", "kept");
    add("a.txt", "alpha");
    add("b.txt", "beta");
    add("c.txt", "gamma", true);

    m_batch.flush();

    EXPECT_EQ(m_log, (std::vector<std::string>{"a.txt placed", "b.txt failed", "c.txt placed"}));
    EXPECT_EQ(readTree(m_folder), (std::map<std::string, std::string>{
                                      {"a.txt", "alpha"}, {"b.txt", "kept"}, {"c.txt", "gamma"}}));
}

// Zeros are skipped, not written: the length still has to come out right.
TEST_F(RestoreBatchTest, AFileEndingInZerosKeepsItsWholeLength) {
    const std::string data = "data";
    const std::string zeros(70000, '\0');
    for (const bool committedAlone : {false, true}) {
        const std::string name = committedAlone ? "alone.bin" : "batched.bin";
        auto file = NewFile::create(m_handle);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->append(std::as_bytes(std::span(data))));
        ASSERT_TRUE(file->append(std::as_bytes(std::span(zeros))));
        if (committedAlone) {
            ASSERT_TRUE(file->commit(name, false));
        } else {
            auto done = file->seal();
            ASSERT_TRUE(done);
            m_batch.add(std::move(*done), name, false, 0, [](bool) {});
            m_batch.flush();
        }
        EXPECT_EQ(test_support::readFile(m_folder / name), data + zeros) << name;
    }
}

}  // namespace
}  // namespace lodestack::unspool
