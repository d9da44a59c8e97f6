/*
 * Builds the checksum list written onto the disc. addTo counts the non-folder entries and sums
 * each path's list-line size, so the list's size is known before any file is hashed. It also notes
 * the empty files, appends the list as an entry whose content comes later from listText, and
 * points the image options at m_digests for the image writer to fill. listText then adds the empty
 * files with the digest of no bytes, sorts by disc path and joins the lines.
 */
#include "tools/kilnwrite/disc_checksums.h"

#include <algorithm>

#include "tools/common/disc_checksums.h"

namespace lodestack::kilnwrite {

// Clears earlier state so the object can be used again. The appended entry captures this and
// options keep a pointer to m_digests, so the object must outlive the image build.
void DiscChecksums::addTo(std::vector<image::TreeEntry>& entries, image::ImageOptions& options) {
    m_digests.clear();
    m_emptyFiles.clear();
    m_fileCount = 0;
    std::uint64_t listSize = 0;
    for (const image::TreeEntry& entry : entries) {
        if (entry.isFolder) {
            continue;
        }
        ++m_fileCount;
        // The line size depends only on the path, which is why the list size can be fixed here.
        listSize += checksums::sumsLineSize(entry.discPath);
        if (entry.size == 0) {
            m_emptyFiles.push_back(entry.discPath);
        }
    }
    m_digests.reserve(m_fileCount - m_emptyFiles.size());
    image::TreeEntry list;
    list.discPath = std::string(tools::kChecksumListPath);
    list.size = listSize;
    list.mtimeSeconds = options.timestamp;
    list.lateContent = [this] { return listText(); };
    entries.push_back(std::move(list));
    options.fileDigests = &m_digests;
}

Result<std::string> DiscChecksums::listText() const {
    // Returns an error rather than a partial list when any file went unhashed.
    if (m_digests.size() + m_emptyFiles.size() != m_fileCount) {
        return makeError("only " + std::to_string(m_digests.size() + m_emptyFiles.size()) + " of " +
                         std::to_string(m_fileCount) + " files were hashed");
    }
    std::vector<image::FileDigest> all = m_digests;
    const checksums::Sha256Digest nothing = checksums::Sha256().finish();
    for (const std::string& path : m_emptyFiles) {
        all.push_back({path, nothing});
    }
    // Sorting by disc path makes the list independent of the order files were hashed in.
    std::sort(all.begin(), all.end(),
              [](const auto& a, const auto& b) { return a.discPath < b.discPath; });
    std::string text;
    for (const image::FileDigest& file : all) {
        text += checksums::sumsLine(file.sha256, file.discPath);
    }
    return text;
}

// Appends to the whole name: "disc1.txt" becomes "disc1.txt.sha256".
std::filesystem::path hashesFileOf(const std::filesystem::path& discList) {
    std::filesystem::path hashes = discList;
    hashes += ".sha256";
    return hashes;
}

}  // namespace lodestack::kilnwrite
