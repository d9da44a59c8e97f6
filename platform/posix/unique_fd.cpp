/*
 * reset closes the old descriptor without reporting the result; close reports it and empties the
 * owner first.
 */
#include "platform/posix/unique_fd.h"

#include <unistd.h>

#include <cerrno>

namespace lodestack::posix {

void UniqueFd::reset(int fd) {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = fd;
}

int UniqueFd::close() {
    if (m_fd < 0) {
        return 0;
    }
    return ::close(release()) == 0 ? 0 : errno;
}

}  // namespace lodestack::posix
