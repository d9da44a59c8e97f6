/*
 * Checks that readInputLines returns a regular file's lines with the leading byte-order mark and
 * the CRLF ending gone. A FIFO, a directory, a device and a missing path are each refused with an
 * error naming the path.
 */
#include "tools/common/input_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/files.h"

namespace lodestack::tools {
namespace {

namespace fs = std::filesystem;

TEST(InputFile, OnlyARegularFileIsRead) {
    // The process id in the folder name keeps concurrent test runs from sharing files.
    const fs::path dir = fs::temp_directory_path() / ("input-file-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    test_support::writeFile(dir / "job.txt",
                            "\xEF\xBB\xBF"
                            "one\r\ntwo\n");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // no writer: a blocking read hangs

    const auto lines = readInputLines(dir / "job.txt");
    ASSERT_TRUE(lines.ok());
    EXPECT_THAT(*lines, testing::ElementsAre("one", "two"));
    // "/dev/zero" would yield bytes without end if read; each of these paths must be refused
    // before any reading.
    for (const fs::path& refused : {dir / "fifo", dir, fs::path("/dev/zero"), dir / "missing"}) {
        const auto read = readInputLines(refused);
        ASSERT_FALSE(read.ok()) << refused;
        EXPECT_THAT(read.error().message, testing::HasSubstr(refused.string()));
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace lodestack::tools
