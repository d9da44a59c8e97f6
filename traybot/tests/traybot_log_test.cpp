// The daily log: the byte transform, the line header, the file of the start day,
// and the platform block read from the system's files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/fs/file_io.h"
#include "traybot/log/platform_info.h"
#include "traybot/log/traybot_log.h"

namespace lodestack::traybot {
namespace {

// Returns whatever time the test sets, which it can move between writes; sleeping does nothing.
class SetClock final : public Clock {
public:
    std::tm localNow() const override { return now; }
    void sleepFor(std::chrono::milliseconds) override {}
    std::tm now{};
};

// Fills std::tm as the C library counts it: years from 1900 and months from 0, so at(2024, 3, 5,
// ...) gives tm_year 124 and tm_mon 2.
std::tm at(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

std::filesystem::path logFolder() {
    return std::filesystem::path(std::getenv("LODESTACK_HOME")) / "Log";
}

std::string fileText(const std::filesystem::path& file) {
    auto bytes = fs::readFileBytes(file);
    // An absent file reads as "<missing>", so it fails the comparison instead of matching an empty
    // expectation.
    return bytes ? *bytes : "<missing>";
}

TEST(LogTransform, SwapsTensAndUnitsThenShiftsByTheSecondsDigits) {
    struct Case {
        char in;
        int second;
        unsigned char out;
    };
    const Case cases[] = {
        {'A', 0, 56},      // 65: digits swapped
        {'A', 59, 70},     // shifted by 5 + 9
        {'z', 59, 136},    // 122 keeps its digits, plus 14
        {'9', 7, 82},      // 57 -> 75, plus 7
        {' ', 0, 243},     // 32 -> 23, below 32: plus 220
        {'\x05', 0, 50},   // 5 -> 50
        {'\x80', 0, 38},   // -128 -> -182, plus 220, low 8 bits
        {'\xff', 0, 210},  // -1 -> -10, plus 220
    };
    for (const Case& test : cases) {
        const std::string out = transformLogText(std::string(1, test.in), test.second);
        EXPECT_EQ(static_cast<unsigned char>(out[0]), test.out)
            << "byte " << int(static_cast<unsigned char>(test.in)) << " at second " << test.second;
    }
}

// At second 59 the shift is 5 + 9 = 14. 'A' (65) becomes 56 + 14 = 70 ('F') and 'B' (66) keeps its
// digits, 66 + 14 = 80 ('P'), so the body is "FP". The header stays plain, with the hour
// space-padded, and the file is named by the date as yyyymmdd.
TEST(TraybotLog, LineAtSecond59IsShiftedBy14UnderAPlainHeader) {
    SetClock clock;
    clock.now = at(2024, 3, 5, 9, 8, 59);
    TraybotLog log(logFolder(), clock);
    log.write("AB");
    EXPECT_EQ(log.file(), logFolder() / "20240305.log");
    EXPECT_EQ(fileText(log.file()), "2024-03-05  9:08:59 : [0] FP\n");
}

// 'A' at second 0 becomes 56 ('8') and at second 1 becomes 57 ('9'). A second log on the same day
// appends to the first one's file. The file is the one of the day the log was created, so a write
// after midnight still lands there.
TEST(TraybotLog, KeepsTheDaysEarlierLinesAndItsStartDay) {
    SetClock clock;
    clock.now = at(2024, 12, 31, 23, 59, 0);
    TraybotLog(logFolder(), clock).write("A");
    TraybotLog log(logFolder(), clock);
    clock.now = at(2025, 1, 1, 0, 0, 1);  // past midnight: still the start day's file
    log.write("A");
    EXPECT_EQ(fileText(logFolder() / "20241231.log"),
              "2024-12-31 23:59:00 : [0] 8\n2025-01-01  0:00:01 : [0] 9\n");
    EXPECT_FALSE(std::filesystem::exists(logFolder() / "20250101.log"));
}

void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Builds a fake system root under LODESTACK_HOME. MemTotal 16384000 kB / 1024 gives 16000 MB,
// MemAvailable 8192000 kB gives 8000 MB, and MemFree is not used. Each processor entry gives its
// own CPU line, and the BIOS vendor and version are joined.
TEST(PlatformInfo, ReadsKernelDistributionProcessorsMemoryAndBios) {
    const auto root = std::filesystem::path(std::getenv("LODESTACK_HOME")) / "root";
    writeFile(root / "proc/sys/kernel/ostype", "Linux\n");
    writeFile(root / "proc/sys/kernel/osrelease", "6.1.0-test\n");
    writeFile(root / "etc/os-release", "NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12\"\n");
    writeFile(root / "proc/cpuinfo",
              "processor\t: 0\nmodel name\t: Test CPU @ 2.00GHz\n\nprocessor\t: 1\n"
              "model name\t: Test CPU @ 2.00GHz\n");
    writeFile(root / "proc/meminfo",
              "MemTotal:       16384000 kB\nMemFree: 1 kB\n"
              "MemAvailable:    8192000 kB\n");
    writeFile(root / "sys/class/dmi/id/bios_vendor", "ACME\n");
    writeFile(root / "sys/class/dmi/id/bios_version", "1.2.3\n");

    const auto lines = platformInfoLines(readPlatformFacts(root));

    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "-------------------------  PlatForm Information ----------------------");
    EXPECT_EQ(lines[1], "Linux [Release: 6.1.0-test; Distribution: Debian GNU/Linux 12]");
    // Only the prefix of the OS line is checked.
    EXPECT_TRUE(lines[2].starts_with("OS : ")) << lines[2];
    EXPECT_EQ(lines[3], "-------------------------  HardWare Information ----------------------");
    EXPECT_EQ(lines[4], "CPU: Test CPU @ 2.00GHz");
    EXPECT_EQ(lines[5], "CPU: Test CPU @ 2.00GHz");
    EXPECT_EQ(lines[6], "RAM Total: 16000 MB");
    EXPECT_EQ(lines[7], "RAM Avail: 8000 MB");
    EXPECT_EQ(lines[8], "Bios: ACME 1.2.3");
    EXPECT_EQ(lines[9], "----------------------------------------------------------------------");
}

}  // namespace
}  // namespace lodestack::traybot
