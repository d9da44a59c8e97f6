#pragma once
// The runtime folder as senders and lookups use it: checked once, then held open and
// reached through its descriptor, so a message costs no check of its own and a folder
// put in its place later is never used unchecked. After a failure there (no window, no
// listener) the configured place is checked afresh, and a new folder found there is
// tried once more.

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <utility>

#include "platform/posix/unique_fd.h"

namespace lodestack::bus::detail {

struct CheckedFolder {
    std::filesystem::path chosen;  // where the runtime folder is configured to be
    posix::UniqueFd fd;            // the folder as it was checked (O_PATH)
    std::filesystem::path path;    // "/proc/self/fd/<fd>": names inside that folder
    dev_t device = 0;
    ino_t inode = 0;
};
// Held while in use, so its descriptor is never closed and reused under a caller.
using CheckedFolderRef = std::shared_ptr<const CheckedFolder>;

// The checked folder for the configured place; null when it is refused.
CheckedFolderRef checkedFolder();
// After a failure in `failed`: the configured place checked afresh, when it now holds
// another folder (removed and made again); null when it is the same one or refused.
CheckedFolderRef recheckedFolder(const CheckedFolderRef& failed);

// Runs `attempt` (checked folder -> optional result) in the checked folder and, when
// it gives nothing there, once more in a folder found afresh.
template <class Attempt>
auto inCheckedFolder(Attempt attempt) -> decltype(attempt(std::declval<const CheckedFolder&>())) {
    const CheckedFolderRef folder = checkedFolder();
    if (!folder) {
        return {};
    }
    if (auto result = attempt(*folder)) {
        return result;
    }
    const CheckedFolderRef fresh = recheckedFolder(folder);
    if (!fresh) {
        return {};
    }
    return attempt(*fresh);
}

}  // namespace lodestack::bus::detail
