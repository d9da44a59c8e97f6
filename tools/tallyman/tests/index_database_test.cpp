/*
 * Checks the SQLite index file that IndexDatabase writes. Each test makes a fresh folder, writes
 * rows inside one begin/commit through writeRows, and reads them back as text with query() from
 * sqlite_rows.h. The time zone is fixed at UTC+9 so stored times show the conversion to local
 * time. fileTypeOf is checked on its own.
 */
#include "tools/tallyman/index_database.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tools/tallyman/tests/sqlite_rows.h"

namespace lodestack::tallyman {
namespace {

using testing::ElementsAre;

class IndexDatabaseTest : public testing::Test {
protected:
    void SetUp() override {
        // The folder carries the process id, so two test processes never share a database; it is
        // cleared first in case an earlier run left one behind.
        m_dir =
            std::filesystem::temp_directory_path() / ("tallyman-index-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_file = (m_dir / "job.db").string();
        setenv("TZ", "JST-9", 1);  // UTC+9, no daylight saving
        // tzset makes the C library pick up the new TZ before any time is converted.
        tzset();
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    void writeRows(const std::vector<IndexedFile>& files) {
        auto index = IndexDatabase::open(m_file);
        ASSERT_TRUE(index);
        ASSERT_TRUE((*index)->begin());
        for (const IndexedFile& file : files) {
            ASSERT_TRUE((*index)->addFile(file));
        }
        ASSERT_TRUE((*index)->commit());
    }

    std::filesystem::path m_dir;
    std::string m_file;
};

// 2010-05-06 23:30:00 UTC
constexpr std::int64_t kLateEvening = 1273188600;

TEST_F(IndexDatabaseTest, CreatesTheThreeTablesExactlyAsWritten) {
    // Writing no rows still creates the tables, and rowid order of sqlite_master is their creation
    // order.
    writeRows({});
    EXPECT_THAT(query(m_file, "select sql from sqlite_master order by rowid"),
                ElementsAre(std::string(kCreateFileInfo), std::string(kCreateJobInfo),
                            std::string(kCreateDiscInfo)));
}

TEST_F(IndexDatabaseTest, RowsCarryTypeSizeDiscAndLocalTime) {
    // 1273188600 is 23:30:00 UTC, so with TZ at UTC+9 it is stored as 08:30:00 the next day, and
    // +59 gives 08:30:59. FileType comes from the third field: "big.iso" gives "iso" though the
    // stored name ends in ".end". typeof checks that the size is stored as an integer, not text.
    writeRows({
        {"home/ann/Docs", "readme", "readme", 10, 1, kLateEvening},
        {"home/ann/Docs", "archive.tar.gz", "archive.tar.gz", 20, 1, kLateEvening},
        {"home/ann", "big.iso.003.end", "big.iso", 5, 3, kLateEvening + 59},
    });
    EXPECT_THAT(query(m_file,
                      "select row_num, FilePath, FileName, FileType, FileSize, typeof(FileSize), "
                      "DiscIndex, FileDateTime from FileInfo order by row_num"),
                ElementsAre("1|home/ann/Docs|readme||10|integer|1|2010-05-07 08:30:00",
                            "2|home/ann/Docs|archive.tar.gz|gz|20|integer|1|2010-05-07 08:30:00",
                            "3|home/ann|big.iso.003.end|iso|5|integer|3|2010-05-07 08:30:59"));
}

TEST_F(IndexDatabaseTest, ValuesAreStoredAsTheyAreOrWithInvalidBytesEscaped) {
    const std::string longFolder(3000, 'f');
    // A folder's rows in a run, then the disc root: each row keeps its own folder.
    writeRows({
        {"a\"b", "say \"hi\"); DROP TABLE FileInfo; --", "x", 1, 1, 0},
        {longFolder, "caf\xE9.txt", "caf\xE9.txt", 2, 1, 0},
        {"d\xFF", "one", "one", 1, 1, 0},
        {"d\xFF", "two.\xFE", "two.\xFE", 1, 1, 0},
        {"", "top", "top", 1, 1, 0},
    });
    // Quotes and SQL text come back unchanged. Bytes that are not valid UTF-8 come back as %XX
    // (0xE9 as %E9, 0xFF as %FF) in folders, names and types alike, and the 3000-byte folder is
    // not cut short.
    EXPECT_THAT(
        query(m_file, "select FilePath, FileName, FileType from FileInfo"),
        ElementsAre("a\"b|say \"hi\"); DROP TABLE FileInfo; --|", longFolder + "|caf%E9.txt|txt",
                    "d%FF|one|", "d%FF|two.%FE|%FE", "|top|"));
}

TEST_F(IndexDatabaseTest, FileLeftFromAnEarlierRunKeepsItsTablesAndRows) {
    // Each run of writeRows numbers its rows from 1, so the second run's first row clashes with
    // the first run's row 1.
    writeRows({{"a", "first", "first", 1, 1, 0}});
    writeRows({{"a", "again", "again", 1, 1, 0}, {"a", "second", "second", 2, 1, 0}});
    // Row 1 exists already: its new row is missing, the row number still advances.
    EXPECT_THAT(query(m_file, "select row_num, FileName from FileInfo order by row_num"),
                ElementsAre("1|first", "2|second"));
}

TEST_F(IndexDatabaseTest, FileThatIsNoDatabaseCannotBeOpened) {
    // 2048 bytes of 'x' are not a SQLite file; the second path fails because its folder does not
    // exist.
    std::ofstream(m_file) << std::string(2048, 'x');
    EXPECT_FALSE(IndexDatabase::open(m_file));
    EXPECT_FALSE(IndexDatabase::open((m_dir / "missing" / "job.db").string()));
}

TEST(FileType, IsTheTextAfterTheLastPoint) {
    // The type is the text after the last '.', empty when there is none or the point ends the
    // name; a leading point still counts, so ".bashrc" gives "bashrc".
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"readme", ""},        {"archive.tar.gz", "gz"}, {"big.iso", "iso"},
        {".bashrc", "bashrc"}, {"trailing.", ""},
    };
    for (const auto& [name, type] : cases) {
        EXPECT_EQ(fileTypeOf(name), type) << name;
    }
}

}  // namespace
}  // namespace lodestack::tallyman
