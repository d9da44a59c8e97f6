/*
 * Keeps the planned source files open read-only, with an OFD read lock, until released. forJob
 * raises the soft descriptor limit and subtracts what is already open and the margin. That gives a
 * capacity that caps how many files are held. Each file beyond it, and each file that fails to
 * open, only raises the not-held count. releaseAll or destruction closes every held descriptor,
 * which drops its lock.
 */
#include "app/archive/job/source_holder.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <utility>

namespace lodestack::corvath {

namespace {

std::uint64_t openDescriptors() {
    std::error_code ec;
    std::uint64_t count = 0;
    // Each entry of /proc/self/fd is one open descriptor. A read error stops the count where it
    // is, at 0 if the directory cannot be opened.
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        ++count;
    }
    return count;
}

}  // namespace

std::uint64_t raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        // An unreadable limit gives 0, so forJob's holder holds no file.
        return 0;
    }
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // If raising fails, the old soft limit stays in force and is returned.
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    return limit.rlim_cur == RLIM_INFINITY ? UINT64_MAX : std::uint64_t(limit.rlim_cur);
}

SourceHolder::SourceHolder(std::uint64_t capacity) : m_capacity(capacity) {}

SourceHolder::~SourceHolder() {
    releaseAll();
}

SourceHolder::SourceHolder(SourceHolder&& other) noexcept
    : m_capacity(other.m_capacity),
      m_descriptors(std::exchange(other.m_descriptors, {})),
      m_notHeld(std::exchange(other.m_notHeld, 0)) {}

SourceHolder SourceHolder::forJob() {
    const std::uint64_t limit = raiseDescriptorLimit();
    const std::uint64_t inUse = openDescriptors() + kDescriptorMargin;
    // A limit of 4096 with 20 open leaves 4096 − 532 = 3564. A limit at or below the open
    // descriptors plus the margin gives 0.
    return SourceHolder(limit > inUse ? limit - inUse : 0);
}

void SourceHolder::hold(const std::filesystem::path& file) {
    if (m_descriptors.size() >= m_capacity) {
        ++m_notHeld;
        return;
    }
    // O_CLOEXEC keeps held descriptors out of the programs the job starts.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        ++m_notHeld;
        return;
    }
    // A writer that locks is refused; one that does not is not stopped by Linux
    // at all, and the writer's own check of its sources catches what changed.
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    (void)::fcntl(fd, F_OFD_SETLK, &lock);
    m_descriptors.push_back(fd);
}

void SourceHolder::releaseAll() {
    for (int fd : m_descriptors) {
        ::close(fd);  // read-only: nothing to lose on close
    }
    m_descriptors.clear();
    // The not-held count starts over with the descriptors, so the counts describe only the current
    // hold.
    m_notHeld = 0;
}

}  // namespace lodestack::corvath
