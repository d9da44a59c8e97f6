#pragma once
// Reading a disc's file system straight from its drive or image, without mounting:
// UDF (1.02 to 2.60, with the metadata partition) is preferred, else ISO9660 with
// its Joliet tree when there is one. A disc is untrusted input: whatever it holds
// gives values or clean errors, with bounded memory and time.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "discfs/device/block_device.h"
#include "platform/result.h"

namespace lodestack::discfs {

enum class FileSystemKind { Udf, Joliet, Iso9660 };

struct DiscEntry {
    std::string name;  // UTF-8, never empty, ".", ".." or holding "/" or NUL
    bool isFolder = false;
    std::uint64_t size = 0;         // 0 for folders
    std::int64_t mtimeSeconds = 0;  // UTC seconds since 1970
};

class DiscFile {
public:
    virtual ~DiscFile() = default;
    virtual std::uint64_t size() const = 0;
    // Reads from offset; fewer bytes only at the end of the file, 0 past it.
    virtual Result<std::size_t> read(std::uint64_t offset, std::span<std::byte> out) = 0;
};

// Paths on the disc are "/"-separated and relative to its root ("" or "/" is the root).
// Not safe for use by several threads at once.
class DiscFileSystem {
public:
    virtual ~DiscFileSystem() = default;
    virtual FileSystemKind kind() const = 0;
    virtual std::string volumeLabel() const = 0;
    virtual std::uint64_t totalSize() const = 0;  // bytes of the volume
    virtual Result<std::vector<DiscEntry>> listFolder(std::string_view path) = 0;
    virtual Result<DiscEntry> stat(std::string_view path) = 0;
    virtual Result<std::unique_ptr<DiscFile>> openFile(std::string_view path) = 0;
};

// The whole file in memory: for the small files a disc carries about itself
// (its checksum list), not for archived content.
Result<std::string> readWholeFile(DiscFile& file);

// Error code of a device that holds neither file system.
inline constexpr int kNoFileSystem = EMEDIUMTYPE;

Result<std::unique_ptr<DiscFileSystem>> openFileSystem(std::shared_ptr<BlockDevice> device);

// Opens the disc in the drive named by its device id, with timed reads.
Result<std::unique_ptr<DiscFileSystem>> openDisc(std::string_view deviceId);

}  // namespace lodestack::discfs
