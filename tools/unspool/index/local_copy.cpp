/*
 * Copies one disc file into a fresh, uniquely named file in a work folder, so that SQLite can read
 * it as an ordinary file. The folder is created if needed and cleared of stale copies first. The
 * copy file is removed when its LocalCopy is destroyed, including when copying fails partway.
 */
#include "tools/unspool/index/local_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/io.h"
#include "platform/posix/unique_fd.h"
#include "tools/unspool/copy/stale_files.h"

namespace lodestack::unspool {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::string_view kCopyPrefix = "unspool-";
constexpr std::string_view kCopySuffix = ".db";

// Why the copy failed: the disc's read error, or the local file's errno.
Result<void> copyInto(int fd, const std::filesystem::path& copy, discfs::DiscFile& file) {
    std::vector<std::byte> buffer(kChunk);
    std::uint64_t offset = 0;
    // Reading stops at the size the disc reports; a read of zero bytes before then is an error,
    // because the loop would otherwise never end.
    while (offset < file.size()) {
        const auto got = file.read(offset, buffer);
        if (!got) {
            return makeError("the disc could not be read: " + got.error().message);
        }
        if (*got == 0) {
            return makeError("the file ends before its size on the disc");
        }
        if (!posix::writeAll(fd, buffer.data(), *got)) {
            return posix::ioError("cannot write", copy, errno);
        }
        offset += *got;
    }
    return {};
}

}  // namespace

Result<LocalCopy> LocalCopy::of(discfs::DiscFileSystem& disc, std::string_view pathOnDisc,
                                const std::filesystem::path& folder) {
    auto file = disc.openFile(pathOnDisc);
    if (!file) {
        return makeError("the disc could not be read: " + file.error().message);
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const posix::UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd) {
        return posix::ioError("cannot open", folder, errno);
    }
    removeStaleWorkFiles(folderFd.get(), kCopyPrefix, kCopySuffix);
    std::string pattern =
        (folder / (workFilePrefix(kCopyPrefix) + "XXXXXX" + std::string(kCopySuffix))).string();
    // mkstemps replaces the six X's, keeps the ".db" suffix after them and creates the file
    // exclusively.
    posix::UniqueFd fd(::mkstemps(pattern.data(), static_cast<int>(kCopySuffix.size())));
    if (!fd) {
        return posix::ioError("cannot create a file in", folder, errno);
    }
    LocalCopy copy{std::filesystem::path(pattern)};
    // On failure, copy goes out of scope and its destructor unlinks the partial file.
    if (auto copied = copyInto(fd.get(), copy.path(), **file); !copied) {
        return copied.error();
    }
    // Closing is checked because a write error may surface only when the file is closed.
    if (const int closed = fd.close(); closed != 0) {
        return posix::ioError("cannot write", copy.path(), closed);
    }
    return copy;
}

LocalCopy::~LocalCopy() {
    if (!m_path.empty()) {
        ::unlink(m_path.c_str());
    }
}

}  // namespace lodestack::unspool
