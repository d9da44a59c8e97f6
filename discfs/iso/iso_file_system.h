/*
 * Serves an ISO9660 or Joliet volume as a TreeFileSystem. The static open is the only way to build
 * one, holding the parsed volume and the root node. The three protected overrides supply the root,
 * a folder's children and a file reader, while kind reports Joliet or plain ISO9660 according to
 * which descriptor was chosen.
 */
#pragma once

#include <memory>

#include "discfs/core/tree_file_system.h"
#include "discfs/iso/iso_volume.h"

namespace lodestack::discfs::iso {

class IsoFileSystem : public TreeFileSystem {
public:
    // An error with code kNoFileSystem when the device holds no ISO9660 volume.
    static Result<std::unique_ptr<DiscFileSystem>> open(std::shared_ptr<BlockDevice> device);

    FileSystemKind kind() const override {
        return m_volume.joliet ? FileSystemKind::Joliet : FileSystemKind::Iso9660;
    }
    std::string volumeLabel() const override { return m_volume.label; }
    std::uint64_t totalSize() const override { return m_volume.totalSize; }

protected:
    const TreeNode& rootNode() const override { return m_root; }
    Result<std::vector<TreeNode>> readChildren(const TreeNode& folder) override;
    Result<std::unique_ptr<DiscFile>> openNode(const TreeNode& file) override;

private:
    IsoFileSystem(std::shared_ptr<BlockDevice> device, IsoVolume volume, TreeNode root);

    IsoVolume m_volume;
    TreeNode m_root;
};

}  // namespace lodestack::discfs::iso
