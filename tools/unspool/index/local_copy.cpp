#include "tools/unspool/index/local_copy.h"

#include <fcntl.h>
#include <unistd.h>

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

bool copyInto(int fd, discfs::DiscFile& file) {
    std::vector<std::byte> buffer(kChunk);
    std::uint64_t offset = 0;
    while (offset < file.size()) {
        const auto got = file.read(offset, buffer);
        if (!got || *got == 0) {
            return false;
        }
        if (!posix::writeAll(fd, buffer.data(), *got)) {
            return false;
        }
        offset += *got;
    }
    return true;
}

}  // namespace

std::optional<LocalCopy> LocalCopy::of(discfs::DiscFileSystem& disc, std::string_view pathOnDisc,
                                       const std::filesystem::path& folder) {
    auto file = disc.openFile(pathOnDisc);
    if (!file) {
        return std::nullopt;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const posix::UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd) {
        return std::nullopt;
    }
    removeStaleWorkFiles(folderFd.get(), kCopyPrefix, kCopySuffix);
    std::string pattern =
        (folder / (workFilePrefix(kCopyPrefix) + "XXXXXX" + std::string(kCopySuffix))).string();
    posix::UniqueFd fd(::mkstemps(pattern.data(), static_cast<int>(kCopySuffix.size())));
    if (!fd) {
        return std::nullopt;
    }
    LocalCopy copy{std::filesystem::path(pattern)};
    const bool copied = copyInto(fd.get(), **file);
    if (fd.close() != 0 || !copied) {
        return std::nullopt;
    }
    return copy;
}

LocalCopy::~LocalCopy() {
    if (!m_path.empty()) {
        ::unlink(m_path.c_str());
    }
}

}  // namespace lodestack::unspool
