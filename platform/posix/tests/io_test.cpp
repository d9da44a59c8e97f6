/*
 * Checks the whole-transfer helpers against a pipe, temporary files and a socket pair, then the
 * descriptor owner's move and close.
 */
#include "platform/posix/io.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/posix/unique_fd.h"

namespace lodestack::posix {
namespace {

struct Pair {
    UniqueFd reader;
    UniqueFd writer;
};

Pair makePipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Reads until read returns 0 at end of input, or a negative value on error, and keeps what came
// before.
std::string readToEnd(int fd) {
    std::string bytes;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

// A pipe takes 64 KiB at a time: the rest arrives only through repeated writes.
TEST(WholeTransfers, WriteLargerThanOneCallArrivesWhole) {
    Pair pipe = makePipe();
    // One MiB, patterned by position, so a piece lost or repeated would change the bytes.
    std::string sent(1 << 20, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i) {
        sent[i] = static_cast<char>(i * 7 + i / 251);
    }
    std::string received;
    // The reader runs alongside; otherwise writeAll would block for good once the pipe is full.
    std::thread reader([&] { received = readToEnd(pipe.reader.get()); });
    EXPECT_TRUE(writeAll(pipe.writer.get(), sent));
    // Closing the write end is what lets readToEnd see end of input.
    pipe.writer.reset();
    reader.join();
    EXPECT_EQ(received, sent);
}

TEST(WholeTransfers, PositionedWriteLeavesTheRestAndTheOffsetAlone) {
    char name[] = "/tmp/posix-io-XXXXXX";
    UniqueFd file(::mkstemp(name));
    ::unlink(name);
    ASSERT_TRUE(writeAll(file.get(), std::string_view("0123456789")));
    ASSERT_TRUE(pwriteAll(file.get(), "ab", 2, 4));
    ASSERT_TRUE(pwriteAll(file.get(), "XY", 2, 12));  // past the end: a hole of zeros
    // writeAll moved the offset to 10 and both pwrites left it there, while the file grew to 14
    // bytes.
    EXPECT_EQ(::lseek(file.get(), 0, SEEK_CUR), 10);
    ::lseek(file.get(), 0, SEEK_SET);
    EXPECT_EQ(readToEnd(file.get()), std::string("0123ab6789\0\0XY", 14));
}

TEST(WholeTransfers, PositionedWriteLargerThanOneCallLandsWhole) {
    char name[] = "/tmp/posix-io-XXXXXX";
    UniqueFd file(::mkstemp(name));
    ::unlink(name);
    // 1 MiB + 3 = 1048579 bytes: four 256 KiB pieces and a last one of 3, each written at offset 5
    // plus the bytes already done.
    std::string sent((1 << 20) + 3, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i) {
        sent[i] = static_cast<char>(i * 13 + i / 4093);
    }
    ASSERT_TRUE(pwriteAll(file.get(), sent.data(), sent.size(), 5));
    // The file offset is still 0 because pwrite never moves it, so reading starts with the five
    // zero bytes before the data.
    EXPECT_EQ(readToEnd(file.get()), std::string(5, '\0') + sent);
}

TEST(WholeTransfers, FailuresAreReportedNotRaised) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    UniqueFd mine(fds[0]);
    ::close(fds[1]);
    // Without MSG_NOSIGNAL this would end the test process with SIGPIPE.
    EXPECT_FALSE(sendAll(mine.get(), "x", 1));
    EXPECT_EQ(errno, EPIPE);

    UniqueFd readOnly(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    // /dev/null opened read-only refuses write, so writeAll fails on its first call.
    EXPECT_FALSE(writeAll(readOnly.get(), std::string_view("x")));
    const Error error = ioError("cannot write", "/some/file", EBADF);
    EXPECT_EQ(error.message, "cannot write /some/file: Bad file descriptor");
    EXPECT_EQ(error.code, EBADF);
}

TEST(DescriptorOwner, ClosesOnceAndReportsTheCloseResult) {
    Pair pipe = makePipe();
    const int raw = pipe.writer.get();
    UniqueFd moved = std::move(pipe.writer);
    EXPECT_FALSE(pipe.writer);
    EXPECT_EQ(moved.close(), 0);
    EXPECT_FALSE(moved);
    EXPECT_EQ(::fcntl(raw, F_GETFD), -1);  // really closed
    EXPECT_EQ(moved.close(), 0);           // nothing left to close
}

}  // namespace
}  // namespace lodestack::posix
