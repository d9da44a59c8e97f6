/*
 * Tests log writing and housekeeping: the line stamp format, appending lines to log.txt and
 * rotating it once it reaches a size limit. They also cover reading the date from recorder log
 * names, deleting old recorder logs and emptying the temporary folder. The LogTest writer uses a
 * clock that always returns the same local time, so whole expected lines can be compared.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/core/log/log_housekeeping.h"
#include "app/core/log/log_writer.h"
#include "platform/fs/folders.h"

namespace lodestack::corvath {
namespace {

// tm_isdst = -1 lets mktime decide daylight saving, so the point matches the local time the writer
// formats.
std::chrono::system_clock::time_point localTimePoint(int year, int month, int day, int hour,
                                                     int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class LogTest : public testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(m_folder); }
    // Uninstalls the fixture's writer, which is destroyed with the fixture, so that a later global
    // WriteLog cannot reach it.
    void TearDown() override { installLog(nullptr); }

    std::filesystem::path m_folder = fs::dataFolder() / "Log";
    std::filesystem::path m_file = m_folder / "log.txt";
    LogWriter m_log{m_file, [] { return localTimePoint(2024, 3, 5, 7, 8, 9); }};
};

// The hour is padded with a space, not a zero, so hour 3 leaves two spaces after the date, while
// hour 23 leaves one.
TEST(LogLine, StampHasASpacePaddedHour) {
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    EXPECT_EQ(formatLogLine(t, "Program is launched."), "2024-01-05  3:04:05 Program is launched.");
    t.tm_hour = 23;
    EXPECT_EQ(formatLogLine(t, "x"), "2024-01-05 23:04:05 x");
}

// installLog sends the global printf-style WriteLog to m_log; the 5000-character message must
// arrive whole, and the mark appears once, at the start of the file.
TEST_F(LogTest, EveryCallAddsOneLineToAUtf8FileWithMark) {
    installLog(&m_log);
    WriteLog("Program is launched.");
    WriteLog("%s deleted.", "/tmp/ä b.txt");
    const std::string longMessage(5000, 'm');
    WriteLog("%s", longMessage.c_str());
    EXPECT_EQ(readAll(m_file),
              "\xEF\xBB\xBF"
              "2024-03-05  7:08:09 Program is launched.\n"
              "2024-03-05  7:08:09 /tmp/ä b.txt deleted.\n"
              "2024-03-05  7:08:09 " +
                  longMessage + "\n");
}

// When the old content lacks a final line break, one is added before the new line.
TEST_F(LogTest, ALogWithoutFinalLineBreakGetsItsNextLineOnALineOfItsOwn) {
    std::ofstream(m_file, std::ios::binary) << "\xEF\xBB\xBF"
                                               "old line";
    m_log.write("new");
    EXPECT_EQ(readAll(m_file),
              "\xEF\xBB\xBF"
              "old line\n2024-03-05  7:08:09 new\n");
}

// 20971520 is 20 × 1048576: one byte less stays, and the size just over 2^32 would read as 10 if
// it were cut to 32 bits.
TEST_F(LogTest, TheLogIsRotatedFromExactly20MiB) {
    const auto now = localTimePoint(2024, 3, 5, 7, 8, 9);
    const std::filesystem::path rotated = m_folder / "log-20240305070809.txt";
    const std::pair<std::uintmax_t, bool> cases[] = {
        {20971519, false}, {20971520, true}, {(1ull << 32) + 10, true}};
    for (const auto& [size, expectRotated] : cases) {
        SCOPED_TRACE(size);
        // Removing the last round's rotated file makes the exists check reflect this round alone.
        std::filesystem::remove(rotated);
        std::ofstream(m_file).close();
        std::filesystem::resize_file(m_file, size);
        rotateLog(m_file, now);
        EXPECT_EQ(std::filesystem::exists(rotated), expectRotated);
        EXPECT_EQ(std::filesystem::exists(m_file), !expectRotated);
    }
}

// The name must be exactly 27 characters (a 9-character prefix, 14 digits and ".log"), with a
// case-sensitive prefix and a real calendar date; anything else gives no date.
TEST(RecorderLogName, CarriesAValidDateInExactly27Characters) {
    using namespace std::chrono;
    const std::pair<const char*, std::optional<year_month_day>> cases[] = {
        {"StarBurn-20240131235959.log", 2024y / January / 31d},
        {"StarBurn-2024013123595.log", std::nullopt},
        {"StarBurn-202401312359590.log", std::nullopt},
        {"StarBurn-2024AB31235959.log", std::nullopt},  // month counts as 0
        {"StarBurn-20240231235959.log", std::nullopt},  // no 31 February
        {"StarBurn-00000131235959.log", std::nullopt},
        {"Starburn-20240131235959.log", std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(recorderLogDate(name), expected) << name;
    }
}

// Files with a valid 27-character name dated 31 days back are deleted; those 30 days back, and any
// name of another length or without a valid date, are left.
TEST_F(LogTest, RecorderLogsOlderThan30DaysByTheirNameAreDeleted) {
    const auto now = localTimePoint(2024, 3, 31, 10, 0, 0);
    const std::pair<const char*, bool> cases[] = {
        {"StarBurn-20240229000000.log", false},  // 31 days back
        {"StarBurn-20240301235959.log", true},   // 30 days back
        {"StarBurn-20200101000000.log.", true},  // 28 characters: never touched
        {"StarBurn-2020010100000.log", true},    // 26 characters
        {"StarBurn-20201301000000.log", true},   // no valid date
        {"log.txt", true},
    };
    for (const auto& [name, _] : cases) {
        std::ofstream(m_folder / name) << "x";
    }
    cleanRecorderLogs(m_folder, now);
    for (const auto& [name, stays] : cases) {
        EXPECT_EQ(std::filesystem::exists(m_folder / name), stays) << name;
    }
}

// The folder itself must remain, and the link must be removed without its target's files being
// deleted. Each deleted file is logged as its path plus " deleted.", and the run ends with a
// "cleanup completed." line.
TEST_F(LogTest, TheTemporaryFolderIsEmptiedButKeptAndLinksAreNotFollowed) {
    installLog(&m_log);
    const auto temp = fs::dataFolder() / "Temp";
    const auto outside = fs::dataFolder() / "outside";
    std::filesystem::create_directories(temp / "job" / "deeper");
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "keep.txt") << "keep";
    std::ofstream(temp / "a.txt") << "a";
    std::ofstream(temp / "job" / "deeper" / "b.txt") << "b";
    std::filesystem::create_directory_symlink(outside, temp / "link");
    cleanTemporaryFolder(temp);
    EXPECT_TRUE(std::filesystem::is_directory(temp));
    EXPECT_TRUE(std::filesystem::is_empty(temp));
    EXPECT_TRUE(std::filesystem::exists(outside / "keep.txt"));
    const std::string log = readAll(m_file);
    EXPECT_NE(log.find((temp / "a.txt").string() + " deleted.\n"), std::string::npos);
    EXPECT_NE(log.find((temp / "job" / "deeper" / "b.txt").string() + " deleted.\n"),
              std::string::npos);
    EXPECT_NE(log.find(temp.string() + " cleanup completed.\n"), std::string::npos);
}

}  // namespace
}  // namespace lodestack::corvath
