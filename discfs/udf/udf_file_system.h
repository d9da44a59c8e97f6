/*
 * UdfFileSystem adapts a UdfVolume to TreeFileSystem. It owns the volume and the root node, and
 * reports its kind, label and total size from the volume. It can be built only through open,
 * because the constructor is private.
 */
#pragma once

#include <memory>

#include "discfs/core/tree_file_system.h"
#include "discfs/udf/udf_volume.h"

namespace lodestack::discfs::udf {

class UdfFileSystem : public TreeFileSystem {
public:
    // An error with code kNoFileSystem when the device holds no UDF volume.
    static Result<std::unique_ptr<DiscFileSystem>> open(std::shared_ptr<BlockDevice> device);

    FileSystemKind kind() const override { return FileSystemKind::Udf; }
    std::string volumeLabel() const override { return m_volume.label(); }
    std::uint64_t totalSize() const override { return m_volume.totalSize(); }

protected:
    const TreeNode& rootNode() const override { return m_root; }
    Result<std::vector<TreeNode>> readChildren(const TreeNode& folder) override;
    Result<std::unique_ptr<DiscFile>> openNode(const TreeNode& file) override;

private:
    UdfFileSystem(UdfVolume volume, TreeNode root);

    UdfVolume m_volume;
    TreeNode m_root;
};

}  // namespace lodestack::discfs::udf
