/*
 * Serves a UDF volume as a tree for TreeFileSystem. open builds the UdfVolume and checks that the
 * file set's root entry is a directory. readChildren reads a folder's file entry, its data and its
 * file identifiers. openNode hands a file's data extents and size to an extent file. A node keeps
 * only its key, which packs the address of its file entry, so each call reads the entry again.
 */
#include "discfs/udf/udf_file_system.h"

#include <cerrno>

#include "discfs/udf/udf_directory.h"
#include "discfs/udf/udf_file_entry.h"

namespace lodestack::discfs::udf {
namespace {

// A node's key is the address of its file entry.
std::uint64_t keyOf(BlockAddress address) {
    // The partition goes in bits 32 and up, and the lbn in the low 32 bits. For example, partition
    // 1 and lbn 0x20 give 0x100000020.
    return (static_cast<std::uint64_t>(address.partition) << 32) | address.lbn;
}

BlockAddress addressOf(const TreeNode& node) {
    // The narrowing casts undo keyOf: the low half gives the lbn and bits 32 to 47 give the
    // partition.
    return {static_cast<std::uint32_t>(node.key), static_cast<std::uint16_t>(node.key >> 32)};
}

TreeNode nodeFor(const FileIdentifier& child) {
    TreeNode node;
    node.entry.name = child.name;
    node.entry.isFolder = child.isFolder;
    // Only the name and folder flag come from the identifier. Size and time are added by
    // readChildren when the child's entry can be read.
    node.key = keyOf(child.icb.address);
    return node;
}

}  // namespace

UdfFileSystem::UdfFileSystem(UdfVolume volume, TreeNode root)
    : TreeFileSystem(volume.device()), m_volume(std::move(volume)), m_root(std::move(root)) {}

Result<std::unique_ptr<DiscFileSystem>> UdfFileSystem::open(std::shared_ptr<BlockDevice> device) {
    auto volume = UdfVolume::open(std::move(device));
    if (!volume) {
        return volume.error();
    }
    auto rootEntry = readFileEntry(*volume, volume->rootIcb().address);
    if (!rootEntry) {
        return rootEntry.error();
    }
    if (rootEntry->fileType != kDirectory) {
        return makeError("UDF volume: the root is not a directory", EIO);
    }
    TreeNode root;
    root.entry.isFolder = true;
    root.entry.mtimeSeconds = rootEntry->mtimeSeconds;
    root.key = keyOf(volume->rootIcb().address);
    return std::unique_ptr<DiscFileSystem>(new UdfFileSystem(std::move(*volume), std::move(root)));
}

Result<std::vector<TreeNode>> UdfFileSystem::readChildren(const TreeNode& folder) {
    auto entry = readFileEntry(m_volume, addressOf(folder));
    if (!entry) {
        return entry.error();
    }
    if (entry->fileType != kDirectory) {
        return makeError("its file entry is not a directory", ENOTDIR);
    }
    auto extents = dataExtents(m_volume, *entry);
    if (!extents) {
        return extents.error();
    }
    // The folder's data is read whole into memory, with its recorded size and kMaxDirectoryBytes
    // passed along.
    auto bytes = readWhole(device(), std::move(*extents), entry->size, kMaxDirectoryBytes);
    if (!bytes) {
        return bytes.error();
    }
    auto identifiers = parseDirectory(*bytes);
    if (!identifiers) {
        return identifiers.error();
    }
    std::vector<TreeNode> children;
    children.reserve(identifiers->size());
    for (const auto& identifier : *identifiers) {
        TreeNode child = nodeFor(identifier);
        // An entry that cannot be read is still listed: opening it then fails with
        // the reason, so the loss is reported for that file alone.
        if (auto childEntry = readFileEntry(m_volume, identifier.icb.address)) {
            // The child's own entry decides whether it is a folder, replacing the flag from the
            // identifier.
            child.entry.isFolder = childEntry->fileType == kDirectory;
            // Folders are listed with size 0.
            child.entry.size = child.entry.isFolder ? 0 : childEntry->size;
            child.entry.mtimeSeconds = childEntry->mtimeSeconds;
        }
        children.push_back(std::move(child));
    }
    return children;
}

Result<std::unique_ptr<DiscFile>> UdfFileSystem::openNode(const TreeNode& file) {
    auto entry = readFileEntry(m_volume, addressOf(file));
    if (!entry) {
        return entry.error();
    }
    auto extents = dataExtents(m_volume, *entry);
    if (!extents) {
        return extents.error();
    }
    // The entry's recorded size is passed along with the extents.
    return makeExtentFile(device(), std::move(*extents), entry->size);
}

}  // namespace lodestack::discfs::udf
