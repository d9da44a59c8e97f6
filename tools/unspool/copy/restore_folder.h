#pragma once
// Where restored files go. The base is a folder the operator chose (or, restoring
// to the old place, the archived folder itself) and is used as it stands; the
// folders below it come from the disc and are never entered through a symbolic
// link, so a restore cannot be led outside its folder.

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/posix/unique_fd.h"
#include "platform/result.h"

namespace lodestack::unspool {

// A folder as the file system knows it: its device and inode.
using FolderId = std::pair<dev_t, ino_t>;

// One folder below the base; it shares the folders above it with its siblings, so
// a tree nested thousands deep costs one name per folder, not one path per level.
struct FolderLink {
    std::string name;
    std::shared_ptr<const FolderLink> parent;
};

struct RestoreFolder {
    std::string base;
    std::shared_ptr<const FolderLink> last;  // the deepest folder below base; null for base
    // Restoring to the old place: the folders below base are entered as they stand,
    // links included, as the archived tree was.
    bool asItStands = false;

    std::string text() const;
    RestoreFolder child(std::string name) const;
    std::string pathOf(std::string_view name) const { return text() + "/" + std::string(name); }
    // The names below base, from the top down.
    std::vector<std::string_view> subFolders() const;
};

// Whether the folder lies on a place of this system that exists: an absolute path
// whose first component is an existing folder (as a drive letter names a drive).
bool placeExists(std::string_view folder);

// A folder opened for creating files in it.
class FolderHandle {
public:
    // With create, missing folders are made on the way.
    static Result<FolderHandle> open(const RestoreFolder& folder, bool create);

    int fd() const { return m_fd.get(); }
    FolderId id() const { return m_id; }
    // An entry of that name exists (a symbolic link counts as itself).
    bool holds(const std::string& name) const;

private:
    explicit FolderHandle(posix::UniqueFd fd) : m_fd(std::move(fd)) {}
    posix::UniqueFd m_fd;
    FolderId m_id{};
};

// An entry exists at the path (a symbolic link counts as itself).
bool entryExists(const std::string& path);

}  // namespace lodestack::unspool
