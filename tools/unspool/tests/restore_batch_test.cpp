// Restored files made durable together: nothing takes its name or is reported before
// the flush, and then everything comes out in the order it happened.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
    // advance() starts settling every second file.
    RestoreBatch m_batch{BatchLimits{.files = 2}};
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

TEST_F(RestoreBatchTest, ReportsAndNamesWaitForTheBatchSettlingBeforeThem) {
    add("a.txt", "one");
    add("b.txt", "two");
    m_batch.advance();  // the first batch settles while the next is copied
    report("while a and b settle");
    add("c.txt", "three");

    EXPECT_TRUE(m_log.empty());
    EXPECT_TRUE(m_batch.claims(*m_handle, "a.txt"));
    EXPECT_TRUE(m_batch.claims(*m_handle, "c.txt"));

    m_batch.flush();

    EXPECT_EQ(m_log, (std::vector<std::string>{"a.txt placed", "b.txt placed",
                                               "while a and b settle", "c.txt placed"}));
    EXPECT_FALSE(m_batch.claims(*m_handle, "a.txt"));
    EXPECT_EQ(readTree(m_folder), (std::map<std::string, std::string>{
                                      {"a.txt", "one"}, {"b.txt", "two"}, {"c.txt", "three"}}));
}

TEST_F(RestoreBatchTest, AFileReplacedByALaterBatchKeepsTheLaterContent) {
    add("x.txt", "first", true);
    add("y.txt", "other", true);
    m_batch.advance();
    add("x.txt", "second", true);

    m_batch.flush();

    EXPECT_EQ(m_log, (std::vector<std::string>{"x.txt placed", "y.txt placed", "x.txt placed"}));
    EXPECT_EQ(test_support::readFile(m_folder / "x.txt"), "second");
}

std::size_t openDescriptors() {
    return static_cast<std::size_t>(
        std::distance(fsys::directory_iterator("/proc/self/fd"), fsys::directory_iterator()));
}

// A disc of one file per folder: every waiting file holds its folder open, so the
// folders a batch may hold are bounded, not only its files.
TEST_F(RestoreBatchTest, OneFilePerFolderHoldsNoMoreFoldersOpenThanTheLimit) {
    constexpr std::size_t kFolderLimit = 4;
    RestoreBatch batch(BatchLimits{.files = 2000, .folders = kFolderLimit});
    const std::size_t before = openDescriptors();
    std::size_t most = 0;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "f" + std::to_string(i);
        fsys::create_directory(m_folder / name);
        auto opened = FolderHandle::open(RestoreFolder{(m_folder / name).string(), {}, false}, false);
        ASSERT_TRUE(opened);
        auto file = NewFile::create(std::make_shared<const FolderHandle>(std::move(*opened)));
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->append(std::as_bytes(std::span(name))));
        auto done = file->seal();
        ASSERT_TRUE(done);
        batch.add(std::move(*done), "file", false, name.size(), [](bool placed) {
            EXPECT_TRUE(placed);
        });
        batch.advance();
        most = std::max(most, openDescriptors() - before);
    }
    batch.flush();

    EXPECT_LE(most, 2 * kFolderLimit);  // the batch being filled and the one settling
    EXPECT_EQ(test_support::readFile(m_folder / "f39" / "file"), "f39");
}

// Large files are written in pieces and handed to writeback as they grow; their
// tails and zero runs must still come out exactly, the zeros as holes.
TEST_F(RestoreBatchTest, LargeFilesComeOutWholeWithTheirHoles) {
    constexpr std::size_t kMiB = 1024 * 1024;
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t zerosAt;  // a run of zeros from here to zerosEnd
        std::size_t zerosEnd;
        std::size_t holeBytes;  // the whole 64 KiB granules inside that run
    };
    const Case cases[] = {
        {"short_tail.bin", 9 * kMiB + 1000, 0, 0, 0},
        {"zeros_inside_and_at_the_end.bin", 10 * kMiB, kMiB - 5, 2 * kMiB + 5, kMiB},
        {"ends_in_zeros.bin", 9 * kMiB, 8 * kMiB, 9 * kMiB, kMiB},
        {"odd_length.bin", 9 * kMiB + 3, 0, 0, 0},
    };
    // More than a write piece and than the writeback step at a time.
    const std::size_t chunk = 8 * kMiB + 64 * 1024;
    for (const Case& test : cases) {
        std::string content = test_support::randomBytes(test.size, 7);
        std::fill(content.begin() + test.zerosAt, content.begin() + test.zerosEnd, '\0');
        auto file = NewFile::create(m_handle);
        ASSERT_TRUE(file);
        for (std::size_t at = 0; at < test.size; at += chunk) {
            const std::size_t length = std::min(chunk, test.size - at);
            ASSERT_TRUE(file->append(std::as_bytes(std::span(content).subspan(at, length))))
                << test.name;
        }
        auto sealed = file->seal();
        ASSERT_TRUE(sealed) << test.name;
        m_batch.add(std::move(*sealed), test.name, false, test.size, [](bool) {});
        m_batch.flush();
        EXPECT_TRUE(test_support::readFile(m_folder / test.name) == content) << test.name;
        struct stat info {};
        ASSERT_EQ(::stat((m_folder / test.name).c_str(), &info), 0);
        EXPECT_EQ(static_cast<std::size_t>(info.st_size), test.size) << test.name;
        // Partial blocks round up; a granule of zeros written out would exceed this.
        EXPECT_LE(static_cast<std::size_t>(info.st_blocks) * 512,
                  test.size - test.holeBytes + 32 * 1024)
            << test.name;
    }
}

}  // namespace
}  // namespace lodestack::unspool
