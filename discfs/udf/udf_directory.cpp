/*
 * Splits a UDF directory's bytes into its children. parseDirectory steps through file identifier
 * descriptors, taking each one's length from its own header. It skips parent and deleted entries,
 * decodes each name, and collects the folder flag and the long allocation descriptor at offset 20.
 */
#include "discfs/udf/udf_directory.h"

#include <algorithm>
#include <cerrno>

#include "discfs/udf/udf_strings.h"
#include "discfs/udf/udf_tag.h"

namespace lodestack::discfs::udf {
namespace {

constexpr std::size_t kFixedPart = 38;
constexpr std::uint8_t kDirectoryBit = 0x02;
constexpr std::uint8_t kDeletedBit = 0x04;
constexpr std::uint8_t kParentBit = 0x08;

bool allZero(Bytes bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == std::byte{0}; });
}

Error entryError(std::size_t at, const std::string& what) {
    return makeError("the directory entry at byte " + std::to_string(at) + " " + what, EIO);
}

}  // namespace

Result<std::vector<FileIdentifier>> parseDirectory(Bytes directory) {
    std::vector<FileIdentifier> children;
    std::size_t at = 0;
    while (at < directory.size()) {
        const Bytes rest = directory.subspan(at);
        if (allZero(rest)) {
            break;  // some writers pad the last block
        }
        const std::uint64_t implementationUse = le16(rest, 36);
        const std::uint64_t nameLength = u8(rest, 19);
        // The length is the 38-byte fixed part plus implementation use and name, rounded up to a
        // multiple of 4. With no implementation use and an 11-byte name, 49 becomes 52.
        const std::uint64_t length = (kFixedPart + implementationUse + nameLength + 3) / 4 * 4;
        // One entry that overruns the buffer fails the whole directory instead of returning a
        // partial list.
        if (!fits(rest, 0, length)) {
            return entryError(at, "runs past the end of the directory");
        }
        const Bytes descriptor = rest.first(length);
        auto id = readTag(descriptor);
        if (!id) {
            return entryError(at, "is damaged: " + id.error().message);
        }
        if (*id != media::udf::kFileIdentifier) {
            return entryError(at, "is descriptor " + std::to_string(*id));
        }
        const std::uint8_t characteristics = u8(descriptor, 18);
        // Advancing before the skip check lets parent and deleted entries be stepped over, and the
        // error below uses at - length to report the entry's start.
        at += length;
        if ((characteristics & (kParentBit | kDeletedBit)) != 0) {
            continue;
        }
        auto name = decodeCs0(slice(descriptor, kFixedPart + implementationUse, nameLength));
        if (!name) {
            return entryError(at - length, "has a bad name: " + name.error().message);
        }
        children.push_back(
            {std::move(*name), (characteristics & kDirectoryBit) != 0, longAdAt(descriptor, 20)});
    }
    return children;
}

}  // namespace lodestack::discfs::udf
