/*
 * Walks the disc tree depth first with an explicit stack of frames. Each frame holds one folder's
 * listing, a cursor into it, its path on the disc, its restore folder and its depth, which is 1
 * for the root's entries. Each entry becomes one COPYINFO: a file record that adds to the total,
 * or a problem record for an unsafe name or a folder that could not be listed. Problem records add
 * nothing to totalBytes. In old-path mode the top-level folders map to "/" + name and the root's
 * files are skipped.
 */
#include "tools/unspool/copy/copy_list.h"

#include "discfs/core/tree_file_system.h"
#include "discfs/disc_path.h"
#include "tools/common/disc_checksums.h"

namespace lodestack::unspool {
namespace {

struct Frame {
    std::vector<discfs::DiscEntry> entries;
    std::size_t next = 0;
    std::string pathOnDisc;
    RestoreFolder folder;
    int depth = 1;
};

std::string joinedPath(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

class ListBuilder {
public:
    ListBuilder(discfs::DiscFileSystem& disc, std::string_view deviceId, RestoreMode mode,
                const std::unordered_set<std::string>& segments)
        : m_disc(disc),
          m_deviceId(deviceId),
          m_oldPlace(mode == RestoreMode::OldPath),
          m_segments(segments) {}

    // Depth first in listing order, without recursion: a disc may nest deeply.
    CopyList build(const RestoreFolder& root) {
        std::vector<Frame> stack;
        enter(stack, "", root, 1);
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next == top.entries.size()) {
                stack.pop_back();
                continue;
            }
            // The entry, folder and depth are copied out because enter may push onto the stack and
            // move the frames, leaving top dangling.
            const discfs::DiscEntry entry = top.entries[top.next++];
            const std::string path = joinedPath(top.pathOnDisc, entry.name);
            const RestoreFolder folder = top.folder;
            const int depth = top.depth;
            // Checked before the folder test, so a folder with an unsafe name is never entered and
            // its contents are not listed.
            if (auto reason = discfs::unsafeNameReason(entry.name)) {
                addProblem(path, folder.pathOf(entry.name), "the disc holds " + *reason);
            } else if (entry.isFolder && depth == 1 && entry.name == tools::kChecksumFolder) {
                continue;  // our checksum list, not archived data
            } else if (entry.isFolder) {
                enter(stack, path, folderFor(folder, entry.name, depth), depth + 1);
            } else if (!(m_oldPlace && depth == 1)) {  // the index database
                addFile(path, folder, entry);
            }
        }
        return std::move(m_list);
    }

private:
    RestoreFolder folderFor(const RestoreFolder& parent, const std::string& name, int depth) {
        if (m_oldPlace && depth == 1) {
            // Each top-level folder overwrites this, so the last one met stays.
            m_list.oldPlaceFolder = "/" + name;
            return RestoreFolder{"/" + name, {}, true};
        }
        return parent.child(name);
    }

    void enter(std::vector<Frame>& stack, const std::string& path, RestoreFolder folder,
               int depth) {
        auto entries = m_disc.listFolder(path);
        if (!entries) {
            // The folder becomes a problem record and nothing beneath it is listed. When the root
            // itself fails, the stack stays empty and the list holds that one record.
            addProblem(path, folder.text(), entries.error().message);
            return;
        }
        stack.push_back({std::move(*entries), 0, path, std::move(folder), depth});
    }

    void addFile(const std::string& path, const RestoreFolder& folder,
                 const discfs::DiscEntry& entry) {
        std::optional<SegmentName> segment;
        // A path in segments whose name does not parse is kept as a plain file.
        if (m_segments.contains(path)) {
            segment = parseSegmentName(entry.name);
        }
        COPYINFO record{
            segment ? std::make_unique<const SegmentName>(std::move(*segment)) : nullptr,
            entry.size,
            discfs::formatDiscPath(m_deviceId, path),
            path,
            folder,
            entry.name,
            {}};
        // Only files add to the total.
        m_list.totalBytes += record.size;
        m_list.records.push_back(std::move(record));
    }

    void addProblem(const std::string& path, std::string destination, std::string reason) {
        COPYINFO record;
        record.discPath = discfs::formatDiscPath(m_deviceId, path);
        record.pathOnDisc = path;
        record.problem = std::make_unique<const CopyProblem>(
            CopyProblem{std::move(reason), std::move(destination)});
        m_list.records.push_back(std::move(record));
    }

    discfs::DiscFileSystem& m_disc;
    std::string m_deviceId;
    bool m_oldPlace;
    const std::unordered_set<std::string>& m_segments;
    CopyList m_list;
};

}  // namespace

CopyList buildCopyList(discfs::DiscFileSystem& disc, std::string_view deviceId, RestoreMode mode,
                       const RestoreFolder& root, const std::unordered_set<std::string>& segments) {
    return ListBuilder(disc, deviceId, mode, segments).build(root);
}

}  // namespace lodestack::unspool
