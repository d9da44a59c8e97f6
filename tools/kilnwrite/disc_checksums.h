#pragma once
// The disc's checksum list: ".lodestack/SHA256SUMS" as the image's last file, its size
// known from its lines before the first byte streams, its text made from the digests the
// image took of every file while streaming; the same text is kept beside the disc list.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"
#include "recorder/image/image_stream.h"

namespace lodestack::kilnwrite {

class DiscChecksums {
public:
    DiscChecksums() = default;
    DiscChecksums(const DiscChecksums&) = delete;  // the list's entry points at this object
    DiscChecksums& operator=(const DiscChecksums&) = delete;

    // Adds the list to the entries and asks the image for its digests; one call per image.
    void addTo(std::vector<image::TreeEntry>& entries, image::ImageOptions& options);

    // One line per file, sorted by path; an error when a file was not hashed.
    Result<std::string> listText() const;

private:
    std::vector<image::FileDigest> m_digests;
    std::vector<std::string> m_emptyFiles;  // their bytes never stream
    std::size_t m_fileCount = 0;
};

// "<disc list>.sha256".
std::filesystem::path hashesFileOf(const std::filesystem::path& discList);

}  // namespace lodestack::kilnwrite
