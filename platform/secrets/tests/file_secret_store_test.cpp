/*
 * Runs the file store against secrets.ini in the data folder. The tests check the round trip, the
 * 0600 mode on new and existing files, and absence before writing and after removal.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/fs/folders.h"
#include "platform/secrets/secrets.h"

namespace lodestack::secrets {
namespace {

mode_t modeOf(const std::filesystem::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    // Drops the file-type bits, leaving permission, setuid, setgid and sticky bits for comparison
    // with 0600.
    return info.st_mode & 07777;
}

class FileSecretStoreTest : public testing::Test {
protected:
    std::filesystem::path m_file = fs::dataFolder() / "secrets.ini";
};

TEST_F(FileSecretStoreTest, WrittenSecretIsReadBackFromAFileOnlyTheUserCanRead) {
    FileSecretStore store(m_file);
    EXPECT_EQ(store.describe().kind, StoreDescription::Kind::File);
    EXPECT_EQ(store.describe().file, m_file);
    // The value holds '=', a space and quotes, which the INI file must carry back unchanged.
    ASSERT_TRUE(store.write("SMTPPassword", "p=ss \"word\"").ok());
    EXPECT_EQ(modeOf(m_file), 0600u);
    auto read = store.read("SMTPPassword");
    ASSERT_TRUE(read.ok());
    ASSERT_TRUE(read->has_value());
    EXPECT_EQ(**read, "p=ss \"word\"");
}

TEST_F(FileSecretStoreTest, AnExistingReadableFileIsNarrowedBeforeTheSecretGoesIn) {
    std::filesystem::create_directories(m_file.parent_path());
    std::ofstream(m_file) << "[Other]\nKeep=1\n";
    ::chmod(m_file.c_str(), 0644);
    FileSecretStore store(m_file);
    ASSERT_TRUE(store.write("SMTPPassword", "secret").ok());
    EXPECT_EQ(modeOf(m_file), 0600u);
}

TEST_F(FileSecretStoreTest, MissingAndRemovedSecretsReadAsAbsent) {
    FileSecretStore store(m_file);
    auto missing = store.read("SMTPPassword");
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing->has_value());
    ASSERT_TRUE(store.write("SMTPPassword", "secret").ok());
    ASSERT_TRUE(store.remove("SMTPPassword").ok());
    auto removed = store.read("SMTPPassword");
    ASSERT_TRUE(removed.ok());
    EXPECT_FALSE(removed->has_value());
}

}  // namespace
}  // namespace lodestack::secrets
