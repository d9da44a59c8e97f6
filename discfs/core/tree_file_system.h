#pragma once
// What UDF and ISO9660 share: walking a path from the root, checking the names a
// directory holds, refusing a directory reached by two paths (which is how a loop
// shows), and a bounded cache of directory contents. A format supplies its root,
// how to read a directory's children and how to open a file.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "discfs/core/extent_file.h"
#include "discfs/disc_file_system.h"

namespace lodestack::discfs {

struct TreeNode {
    DiscEntry entry;
    std::uint64_t key = 0;        // where the format records this object; unique per folder
    std::vector<Extent> extents;  // for formats that keep a file's extents in its directory
};

class TreeFileSystem : public DiscFileSystem {
public:
    Result<std::vector<DiscEntry>> listFolder(std::string_view path) override;
    Result<DiscEntry> stat(std::string_view path) override;
    Result<std::unique_ptr<DiscFile>> openFile(std::string_view path) override;

protected:
    explicit TreeFileSystem(std::shared_ptr<BlockDevice> device) : m_device(std::move(device)) {}

    virtual const TreeNode& rootNode() const = 0;
    virtual Result<std::vector<TreeNode>> readChildren(const TreeNode& folder) = 0;
    virtual Result<std::unique_ptr<DiscFile>> openNode(const TreeNode& file) = 0;

    const std::shared_ptr<BlockDevice>& device() const { return m_device; }

private:
    struct Resolved {
        TreeNode node;
        std::string path;  // the path without empty parts
    };
    Result<Resolved> resolve(std::string_view path);
    Result<const std::vector<TreeNode>*> children(const TreeNode& folder, const std::string& path);
    Result<void> claimFolder(const TreeNode& folder, const std::string& path);

    std::shared_ptr<BlockDevice> m_device;
    std::map<std::uint64_t, std::vector<TreeNode>> m_cache;
    std::size_t m_cachedNodes = 0;
    std::unordered_map<std::uint64_t, std::string> m_folderPaths;
};

// The largest directory read into memory; larger ones are refused as damaged.
inline constexpr std::uint64_t kMaxDirectoryBytes = 64ull << 20;

// The problem with a name recorded on a disc, or nothing when it is a safe file name.
std::optional<std::string> unsafeNameReason(std::string_view name);

}  // namespace lodestack::discfs
