/*
 * Checks the atomic write helpers in a per-test folder under dataFolder(): a replacement shows all
 * of the new bytes or none of them, permissions and symbolic links survive it, and failures carry
 * the errno code and the file's name. The directory count of 1 after each write is how the tests
 * see that no temporary file was left beside the target.
 */
#include "platform/fs/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/fs/folders.h"

namespace lodestack::fs {
namespace {

class FileIo : public testing::Test {
protected:
    void SetUp() override {
        // Each test gets a folder named after itself, so the entries another test leaves behind
        // never enter its directory count.
        m_folder = dataFolder() / testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(m_folder);
    }
    std::filesystem::path m_folder;
};

TEST_F(FileIo, ReplacedFileHoldsExactlyTheNewBytesAndNoTemporaryIsLeft) {
    const auto file = m_folder / "a.bin";
    // The length is given explicitly so that the embedded NUL is kept; the NUL, CR LF and bytes
    // above 0x7F must all come back unchanged.
    const std::string bytes("\xFF\xFE\0x\r\n", 6);
    // The old content is longer than the new, so a write that only overwrote in place would leave
    // its tail behind and fail the comparison.
    ASSERT_TRUE(writeFileAtomically(file, "old content that is longer").ok());
    ASSERT_TRUE(writeFileAtomically(file, bytes).ok());
    auto read = readFileBytes(file);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(*read, bytes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), {}), 1);
}

TEST_F(FileIo, PiecesShowOnlyAfterCommitAndAnAbandonedWriterLeavesTheOldFile) {
    const auto file = m_folder / "list.txt";
    ASSERT_TRUE(writeFileAtomically(file, "old").ok());
    {
        // A writer destroyed without commit must leave the old content and no temporary file; the
        // count of 1 below checks the second part.
        AtomicFileWriter dropped;
        ASSERT_TRUE(dropped.open(file).ok());
        ASSERT_TRUE(dropped.write("never").ok());
    }
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.open(file).ok());
    ASSERT_TRUE(writer.write("new ").ok());
    ASSERT_TRUE(writer.write("bytes").ok());
    EXPECT_EQ(*readFileBytes(file), "old");
    ASSERT_TRUE(writer.commit().ok());
    EXPECT_EQ(*readFileBytes(file), "new bytes");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), {}), 1);
}

// A sync ahead publishes nothing; what is written after it still goes into the file.
TEST_F(FileIo, SyncAheadShowsNothingAndLaterPiecesStillLand) {
    const auto file = m_folder / "list.txt";
    ASSERT_TRUE(writeFileAtomically(file, "old").ok());
    // A mode other than the default on the old file; the committed replacement must carry it,
    // compared through the low twelve mode bits.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.open(file).ok());
    ASSERT_TRUE(writer.write("synced ").ok());
    ASSERT_TRUE(writer.sync().ok());
    EXPECT_EQ(*readFileBytes(file), "old");
    ASSERT_TRUE(writer.write("and later").ok());
    ASSERT_TRUE(writer.commit().ok());
    EXPECT_EQ(*readFileBytes(file), "synced and later");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), {}), 1);
}

TEST_F(FileIo, ReplacingKeepsPermissionsAndSymbolicLinks) {
    const auto real = m_folder / "real.ini";
    const auto link = m_folder / "link.ini";
    ASSERT_TRUE(writeFileAtomically(real, "1").ok());
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    std::filesystem::create_symlink(real, link);
    // Writing through the link must replace the content of its target and keep the link itself in
    // place.
    ASSERT_TRUE(writeFileAtomically(link, "2").ok());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(*readFileBytes(real), "2");
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(FileIo, FailuresAreErrorsThatNameTheFile) {
    const auto missing = readFileBytes(m_folder / "missing.txt");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ENOENT);
    EXPECT_NE(missing.error().message.find("missing.txt"), std::string::npos);

    EXPECT_FALSE(readFileBytes(m_folder).ok());
    EXPECT_FALSE(writeFileAtomically(m_folder / "no-such-folder" / "x.txt", "x").ok());
    std::filesystem::create_directory(m_folder / "taken");
    // A folder at the target name makes the write fail and must still be a folder afterwards.
    EXPECT_FALSE(writeFileAtomically(m_folder / "taken", "x").ok());
    EXPECT_TRUE(std::filesystem::is_directory(m_folder / "taken"));
}

}  // namespace
}  // namespace lodestack::fs
