#include "tools/unspool/index/local_copy.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace lodestack::unspool {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

bool copyInto(int fd, discfs::DiscFile& file) {
    std::vector<std::byte> buffer(kChunk);
    std::uint64_t offset = 0;
    while (offset < file.size()) {
        const auto got = file.read(offset, buffer);
        if (!got || *got == 0) {
            return false;
        }
        if (::write(fd, buffer.data(), *got) != static_cast<ssize_t>(*got)) {
            return false;
        }
        offset += *got;
    }
    return true;
}

}  // namespace

std::optional<LocalCopy> LocalCopy::of(discfs::DiscFileSystem& disc, std::string_view pathOnDisc) {
    auto file = disc.openFile(pathOnDisc);
    if (!file) {
        return std::nullopt;
    }
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "unspool-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        return std::nullopt;
    }
    LocalCopy copy{std::filesystem::path(pattern)};
    const bool copied = copyInto(fd, **file);
    if (::close(fd) != 0 || !copied) {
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
