#pragma once
// Holding the planned source files for the job's life: each gets a read descriptor
// with an OFD read lock, so a well-behaved writer that asks for a lock is kept off
// until the discs are written. Descriptors are a limited resource: the soft limit
// is raised to the hard one, a margin stays free for the program's own use, and
// files beyond that are counted but not held, so a job of any size runs.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace lodestack::corvath {

// Descriptors left for the program itself: sockets, databases, Qt, the log.
inline constexpr std::uint64_t kDescriptorMargin = 512;

// Raises the soft descriptor limit to the hard one; returns the soft limit now in force.
std::uint64_t raiseDescriptorLimit();

class SourceHolder {
public:
    // capacity: how many files may be held at once.
    explicit SourceHolder(std::uint64_t capacity);
    ~SourceHolder();
    SourceHolder(const SourceHolder&) = delete;
    SourceHolder& operator=(const SourceHolder&) = delete;

    // For a job: the raised limit less the margin (and less what is already open).
    static SourceHolder forJob();

    // Opens and locks the file, or counts it as not held when the capacity is used
    // up or it cannot be opened.
    void hold(const std::filesystem::path& file);
    void releaseAll();

    std::uint64_t held() const { return m_descriptors.size(); }
    std::uint64_t notHeld() const { return m_notHeld; }

    SourceHolder(SourceHolder&& other) noexcept;

private:
    std::uint64_t m_capacity;
    std::vector<int> m_descriptors;
    std::uint64_t m_notHeld = 0;
};

}  // namespace lodestack::corvath
