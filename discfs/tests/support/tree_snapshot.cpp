/*
 * Reads a whole disc through its file-system interface into a map from path to contents, for tests
 * to compare with what they wrote. snapshot starts the recursive walk at the root. Folders are
 * listed, and files are opened and read in pieces by readWholeFile, which also checks the byte
 * count against the file's size. The first error from any step ends the walk.
 */
#include "discfs/tests/support/tree_snapshot.h"

#include <vector>

namespace lodestack::discfs::testing {
namespace {

// Bounds the walk of a damaged image whose structure would go on for ever.
constexpr std::size_t kMaxEntries = 100'000;

// Adds each entry of folder to out and recurses into subfolders, stopping at the first error.
Result<void> walk(DiscFileSystem& fileSystem, const std::string& folder, std::size_t pieceSize,
                  std::map<std::string, std::string>& out) {
    auto entries = fileSystem.listFolder(folder);
    if (!entries) {
        return entries.error();
    }
    for (const auto& entry : *entries) {
        // The bound is checked before each entry, so a looping or huge structure ends with an
        // error.
        if (out.size() > kMaxEntries) {
            return makeError("too many entries");
        }
        // The root is "", so top-level names carry no prefix; others become "folder/name".
        const std::string path = folder.empty() ? entry.name : folder + "/" + entry.name;
        if (entry.isFolder) {
            out[path] = kFolderMark;
            if (auto inner = walk(fileSystem, path, pieceSize, out); !inner) {
                return inner;
            }
            continue;
        }
        auto file = fileSystem.openFile(path);
        if (!file) {
            return file.error();
        }
        auto bytes = readWholeFile(**file, pieceSize);
        if (!bytes) {
            return bytes.error();
        }
        out[path] = std::move(*bytes);
    }
    return {};
}

}  // namespace

// Reads from offset 0 until a read returns 0 bytes, then requires the total to equal the file's
// size, so a short read is an error.
Result<std::string> readWholeFile(DiscFile& file, std::size_t pieceSize) {
    std::string bytes;
    std::vector<std::byte> piece(pieceSize);
    for (std::uint64_t offset = 0;;) {
        auto got = file.read(offset, piece);
        if (!got) {
            return got.error();
        }
        if (*got == 0) {
            break;
        }
        bytes.append(reinterpret_cast<const char*>(piece.data()), *got);
        offset += *got;
    }
    if (bytes.size() != file.size()) {
        return makeError("read " + std::to_string(bytes.size()) + " of " +
                         std::to_string(file.size()) + " bytes");
    }
    return bytes;
}

// The walk starts at the root, named by the empty path.
Result<std::map<std::string, std::string>> snapshot(DiscFileSystem& fileSystem,
                                                    std::size_t pieceSize) {
    std::map<std::string, std::string> out;
    if (auto walked = walk(fileSystem, "", pieceSize, out); !walked) {
        return walked.error();
    }
    return out;
}

}  // namespace lodestack::discfs::testing
