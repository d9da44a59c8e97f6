/*
 * Connects the ISO9660 readers to the tree file system. open reads the volume descriptors, turns
 * the root record into the root node and refuses a root that is not a folder. After that, each
 * folder's children come from parsing its directory data, capped at kMaxDirectoryBytes, and each
 * file is read through its extents.
 */
#include "discfs/iso/iso_file_system.h"

#include <cerrno>

#include "discfs/iso/iso_directory.h"

namespace lodestack::discfs::iso {

IsoFileSystem::IsoFileSystem(std::shared_ptr<BlockDevice> device, IsoVolume volume, TreeNode root)
    : TreeFileSystem(std::move(device)), m_volume(std::move(volume)), m_root(std::move(root)) {}

Result<std::unique_ptr<DiscFileSystem>> IsoFileSystem::open(std::shared_ptr<BlockDevice> device) {
    auto volume = readIsoVolume(*device);
    if (!volume) {
        return volume.error();
    }
    auto root = nodeFromRecord(volume->rootRecord, *volume);
    if (!root) {
        return makeError("ISO9660 volume: the root record is damaged: " + root.error().message,
                         EIO);
    }
    if (!root->entry.isFolder) {
        return makeError("ISO9660 volume: the root is not a directory", EIO);
    }
    // The root record carries the one-byte "." name, which decodes to empty; clearing it keeps the
    // root nameless whatever the record held.
    root->entry.name.clear();
    return std::unique_ptr<DiscFileSystem>(
        new IsoFileSystem(std::move(device), std::move(*volume), std::move(*root)));
}

Result<std::vector<TreeNode>> IsoFileSystem::readChildren(const TreeNode& folder) {
    auto bytes =
        readWhole(device(), folder.extents, totalLength(folder.extents), kMaxDirectoryBytes);
    if (!bytes) {
        return bytes.error();
    }
    return parseIsoDirectory(*bytes, m_volume);
}

Result<std::unique_ptr<DiscFile>> IsoFileSystem::openNode(const TreeNode& file) {
    return makeExtentFile(device(), file.extents, file.entry.size);
}

}  // namespace lodestack::discfs::iso
