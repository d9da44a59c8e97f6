/*
 * Reads a regular file whole and returns its text as lines, after decoding the bytes to UTF-8;
 * anything that is not a regular file is refused once it has been opened.
 */
#include "tools/common/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/io.h"
#include "platform/posix/unique_fd.h"
#include "platform/text/text.h"

namespace lodestack::tools {

Result<std::vector<std::string>> readInputLines(const std::filesystem::path& file) {
    // Not blocking: opening a FIFO without a writer would wait for one forever.
    posix::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        return posix::ioError("cannot open", file, errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return posix::ioError("cannot examine", file, errno);
    }
    // The check is made on the open descriptor, so the file checked is the one read; FIFOs,
    // devices and folders are refused here.
    if (!S_ISREG(info.st_mode)) {
        return makeError("not a regular file: " + file.string());
    }
    std::string bytes;
    // A size hint only: a file that grows meanwhile is still read to its end.
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        // A read broken off by a signal is tried again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return posix::ioError("cannot read", file, errno);
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    // The bytes are decoded before splitting, so lines are found in the UTF-8 text.
    return text::splitLines(text::decodeToUtf8(bytes));
}

}  // namespace lodestack::tools
