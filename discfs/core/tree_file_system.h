#pragma once
// What UDF and ISO9660 share: walking a path from the root, checking the names a
// directory holds, refusing a directory reached by two paths (which is how a loop
// shows), and a bounded cache of directory contents. A format supplies its root,
// how to read a directory's children and how to open a file.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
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
    // Where a folder was met: in which folder and under which name. A folder met at a
    // second place is how a loop shows; keeping the place, not the whole path, keeps
    // a deeply nested disc linear in its depth.
    struct Place {
        std::uint64_t parentKey = 0;
        std::string name;
        bool operator==(const Place&) const = default;
    };
    struct Resolved {
        TreeNode node;
        std::string path;  // the path without empty parts
        Place place;
    };
    // A folder's children, and their positions by name (the first of a repeated name).
    struct Listing {
        std::vector<TreeNode> nodes;
        std::unordered_map<std::string_view, std::size_t> byName;
    };
    Result<Resolved> resolve(std::string_view path);
    Result<const Listing*> children(const TreeNode& folder, const Place& place,
                                    const std::string& path);
    Result<void> claimFolder(const TreeNode& folder, const Place& place, const std::string& path);

    std::shared_ptr<BlockDevice> m_device;
    std::map<std::uint64_t, Listing> m_cache;
    std::size_t m_cachedNodes = 0;
    std::unordered_map<std::uint64_t, Place> m_folderPlaces;
};

// The largest directory read into memory; larger ones are refused as damaged.
inline constexpr std::uint64_t kMaxDirectoryBytes = 64ull << 20;

// The problem with a name recorded on a disc, or nothing when it is a safe file name.
std::optional<std::string> unsafeNameReason(std::string_view name);

}  // namespace lodestack::discfs
