#pragma once
// The one owner of a file descriptor: closed on every path out of a scope.

#include <utility>

namespace lodestack::posix {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1);
    // For a file that was written: its close result is the last word on the data.
    // Returns 0 or an errno value; the descriptor is gone either way.
    int close();

private:
    int m_fd = -1;
};

}  // namespace lodestack::posix
