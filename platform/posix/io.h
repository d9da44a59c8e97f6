#pragma once
// Whole transfers over a descriptor and the error every room reports for a failed
// call on a file. Interrupted calls are retried; a short write goes on where it
// stopped.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/result.h"

namespace lodestack::posix {

// "<what> <file>: <strerror(code)>", carrying code.
Error ioError(std::string_view what, const std::filesystem::path& file, int code);

// Each returns false on an error (errno says which) or when nothing more is taken.
// writeAll and pwriteAll hand the kernel at most 256 KiB per call, which buffered file
// writes need to run at full speed; writes that must stay whole (O_DIRECT) call pwrite.
bool writeAll(int fd, const void* data, std::size_t size);
inline bool writeAll(int fd, std::string_view bytes) {
    return writeAll(fd, bytes.data(), bytes.size());
}
bool pwriteAll(int fd, const void* data, std::size_t size, std::uint64_t offset);
// For sockets: a peer that has gone never raises SIGPIPE.
bool sendAll(int fd, const void* data, std::size_t size);

// Gives `from` the name `to` only when nothing has that name (RENAME_NOREPLACE); on a
// file system that cannot refuse in the rename itself, a hard link (a file) or a new
// empty folder (a folder) claims the name first. 0 or the errno; EEXIST when taken.
int renameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to);

}  // namespace lodestack::posix
