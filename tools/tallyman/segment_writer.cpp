/*
 * Names split files' segments and copies them out of one open source file. sourceHash and hashText
 * give a stem that keeps apart the segment files of sources sharing a name in one folder, and
 * segmentFileName adds the segment's number and a ".end" mark for the last. PosixFileSplitter
 * keeps the source descriptor open across writeSegment calls, so each call goes on at the offset
 * the previous one left. open must come first, and close ends the run.
 */
#include "tools/tallyman/segment_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/posix/io.h"
#include "platform/text/text.h"

namespace lodestack::tallyman {
namespace {

using posix::ioError;
using posix::writeAll;

// The number takes at least three digits: segment 7 gives ".007", and a last segment 12 gives
// ".012.end"; numbers above 999 only widen.
std::string segmentSuffix(int segment, bool last) {
    char digits[24];
    std::snprintf(digits, sizeof digits, ".%03d%s", segment, last ? ".end" : "");
    return digits;
}

}  // namespace

// Each UTF-16 unit's low and high bytes are added as signed values, so a byte of 0x80 or more
// lowers the sum; the sum wraps modulo 2^32.
std::uint32_t sourceHash(std::string_view fullSourcePath) {
    std::uint32_t sum = 0;
    for (const char16_t unit : text::utf8ToUtf16(fullSourcePath)) {
        const auto low = static_cast<std::int8_t>(unit & 0xFF);
        const auto high = static_cast<std::int8_t>(unit >> 8);
        sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(low));
        sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(high));
    }
    return sum;
}

// Uppercase hexadecimal without leading zeros: 255 gives "FF".
std::string hashText(std::uint32_t hash) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%X", hash);
    return digits;
}

std::string segmentFileName(std::string_view name, std::uint32_t hash, int segment, bool last) {
    return std::string(name) + "." + hashText(hash) + segmentSuffix(segment, last);
}

std::string segmentDiscName(std::string_view name, int segment, bool last) {
    return std::string(name) + segmentSuffix(segment, last);
}

PosixFileSplitter::~PosixFileSplitter() {
    close();
}

Result<void> PosixFileSplitter::open(const std::string& sourcePath) {
    close();
    m_sourceFd = ::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_sourceFd < 0) {
        return ioError("cannot open", sourcePath, errno);
    }
    m_sourcePath = sourcePath;
    posix_fadvise(m_sourceFd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return {};
}

Result<void> PosixFileSplitter::writeSegment(const std::string& segmentPath, std::uint64_t bytes) {
    // Replacing means a new file: a link of that name is removed, never followed.
    if (::unlink(segmentPath.c_str()) != 0 && errno != ENOENT) {
        return ioError("cannot replace", segmentPath, errno);
    }
    // O_EXCL makes the create fail if something has appeared under the name since the unlink.
    const int segmentFd =
        ::open(segmentPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (segmentFd < 0) {
        return ioError("cannot create", segmentPath, errno);
    }
    Result<void> copied = copyInto(segmentFd, segmentPath, bytes);
    // A failed close is returned only when the copy itself succeeded, so a copy error is not
    // hidden by a close error.
    if (::close(segmentFd) != 0 && copied.ok()) {
        return ioError("cannot write", segmentPath, errno);
    }
    return copied;
}

// The segments are plain copies: the kernel copies (or shares) the extents without
// passing them through this process. Both files' offsets advance, so a fallback
// part way goes on where the kernel stopped.
Result<void> PosixFileSplitter::copyInto(int segmentFd, const std::string& segmentPath,
                                         std::uint64_t bytes) {
    while (bytes > 0) {
        // Each call asks for at most 1 GiB.
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(bytes, std::uint64_t{1} << 30));
        const ssize_t copied = ::copy_file_range(m_sourceFd, nullptr, segmentFd, nullptr, want, 0);
        if (copied < 0 && errno == EINTR) {
            continue;
        }
        // These errors mean the kernel cannot copy between this pair of files, so the bytes still
        // owed go through the buffer.
        if (copied < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                           errno == EOPNOTSUPP || errno == EBADF)) {
            return bufferedCopy(segmentFd, segmentPath, bytes);
        }
        if (copied < 0) {
            return ioError("cannot copy into", segmentPath, errno);
        }
        // No bytes copied before the count is reached means the source ended early.
        if (copied == 0) {
            return makeError("source became shorter since it was listed: " + m_sourcePath);
        }
        bytes -= static_cast<std::uint64_t>(copied);
    }
    return {};
}

Result<void> PosixFileSplitter::bufferedCopy(int segmentFd, const std::string& segmentPath,
                                             std::uint64_t bytes) {
    // The buffer is allocated on the first fallback and reused by later segments.
    if (m_buffer.empty()) {
        m_buffer.resize(kBufferSize);
    }
    while (bytes > 0) {
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(bytes, static_cast<std::uint64_t>(m_buffer.size())));
        const ssize_t got = ::read(m_sourceFd, m_buffer.data(), want);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return ioError("cannot read", m_sourcePath, errno);
        }
        if (got == 0) {
            return makeError("source became shorter since it was listed: " + m_sourcePath);
        }
        if (!writeAll(segmentFd, m_buffer.data(), static_cast<std::size_t>(got))) {
            return ioError("cannot write", segmentPath, errno);
        }
        bytes -= static_cast<std::uint64_t>(got);
    }
    return {};
}

// Resetting to -1 lets open and the destructor call close again without closing the descriptor
// twice.
void PosixFileSplitter::close() {
    if (m_sourceFd >= 0) {
        ::close(m_sourceFd);
        m_sourceFd = -1;
    }
}

}  // namespace lodestack::tallyman
