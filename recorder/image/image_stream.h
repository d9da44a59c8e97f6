#pragma once
// A disc image is pulled, never written first: its exact size is known before the
// first byte, reads are sequential, and whoever writes (a real drive, a virtual
// drive, /dev/null in a benchmark) pulls.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/checksums/checksums.h"
#include "platform/result.h"

namespace lodestack::image {

inline constexpr std::uint64_t kBlockSize = 2048;

class ImageStream {
public:
    virtual ~ImageStream() = default;
    virtual std::uint64_t size() const = 0;  // bytes, a multiple of kBlockSize
    // Fills out from the current position; 0 at the end. A source that changed or
    // vanished since planning is an error naming the file, never silent bad bytes.
    virtual Result<std::size_t> read(std::span<std::byte> out) = 0;
};

// One entry of the disc's tree: the path on the disc ("home/ann/a.txt", "/"-separated,
// UTF-8) and, for a file, the source it is read from. Folders have an empty source.
struct TreeEntry {
    std::string discPath;
    std::string source;  // a plain string: one per file stays in memory while streaming
    bool isFolder = false;
    std::uint64_t size = 0;         // expected size of a file, as planned
    std::int64_t mtimeSeconds = 0;  // source modification time (UTC seconds)
    // Set for a file whose bytes exist only once every other file has streamed (the disc's
    // checksum list): it has no source, its data goes after all other file data, and this is
    // asked for its `size` bytes when their turn comes.
    std::function<Result<std::string>()> lateContent = {};
};

// The SHA-256 of one file's bytes as the image streamed them.
struct FileDigest {
    std::string discPath;
    checksums::Sha256Digest sha256{};
};

enum class FileSystemKind {
    Udf,  // UDF of the given revision
    Iso9660L1,
    Iso9660L2,
    Iso9660L1Joliet,
    Iso9660L2Joliet,
};

enum class UdfRevision { R102, R150, R201, R250, R260 };

struct ImageOptions {
    FileSystemKind kind = FileSystemKind::Udf;
    UdfRevision udfRevision = UdfRevision::R102;
    std::string volumeLabel;           // cut to what the format allows
    std::int64_t timestamp = 0;        // UTC seconds: the volume's recording time
    std::int16_t timeZoneMinutes = 0;  // east of UTC; time stamps are recorded in that zone
    std::uint32_t startBlock = 0;      // first logical block of the track
    // When set, every file with data but a late-content one is hashed as it streams, without
    // a second read of its source, and its digest appended here (UDF and Joliet; plain
    // ISO9660 names cannot carry the paths, so it takes none). Empty files are left out:
    // their bytes never stream, and every empty file has the same digest.
    std::vector<FileDigest>* fileDigests = nullptr;
};

// Checksums of every fixed range of blocks, kept while the image streams, so a
// written disc is verified by reading it back without reading the sources again.
struct BlockChecksums {
    std::uint64_t blocksPerRange = 0;
    std::uint64_t totalBytes = 0;       // the image size the ranges cover
    std::vector<std::uint64_t> ranges;  // one checksum per range, the last may be short
};

}  // namespace lodestack::image
