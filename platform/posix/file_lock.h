#pragma once
// An advisory lock on a lock file, shared by every process that agrees to take
// it. The lock goes with the descriptor: it ends when the holder is destroyed or
// the process ends, however it ends.

#include <filesystem>

#include "platform/posix/unique_fd.h"
#include "platform/result.h"

namespace lodestack::posix {

class FileLock {
public:
    enum class Wait { UntilFree, Never };

    // Creates the lock file when missing. With Wait::Never a lock held elsewhere
    // fails at once with code EWOULDBLOCK.
    static Result<FileLock> acquire(const std::filesystem::path& lockFile, Wait wait);

private:
    explicit FileLock(UniqueFd fd) : m_fd(std::move(fd)) {}
    UniqueFd m_fd;
};

}  // namespace lodestack::posix
