// libFuzzer target: any bytes as a disc image, opened and walked like a restore walks
// a disc. The walk is bounded so a hostile image cannot make the fuzzer loop.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "discfs/disc_file_system.h"
#include "discfs/disc_path.h"

namespace {

using namespace lodestack::discfs;

// Both caps bound the walk: visits counts entries across the whole tree through the shared
// reference, and depth counts folder nesting.
constexpr int kMaxVisits = 2000;
constexpr int kMaxDepth = 64;

void walk(DiscFileSystem& fileSystem, const std::string& folder, int depth, int& visits) {
    auto entries = fileSystem.listFolder(folder);
    // Depth is checked after listing, so a folder at depth 65 is still listed but none of its
    // entries is visited.
    if (!entries || depth > kMaxDepth) {
        return;
    }
    std::vector<std::byte> piece(4096);
    for (const auto& entry : *entries) {
        if (++visits > kMaxVisits) {
            return;
        }
        const std::string path = folder.empty() ? entry.name : folder + "/" + entry.name;
        if (entry.isFolder) {
            walk(fileSystem, path, depth + 1, visits);
        } else if (auto file = fileSystem.openFile(path)) {
            (void)(*file)->read(0, piece);
            // The last 4096 bytes are read only when the file is longer than one piece, so both
            // ends of its data get read.
            if ((*file)->size() > piece.size()) {
                (void)(*file)->read((*file)->size() - piece.size(), piece);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first 256 bytes also go to the path parser, before all the bytes become an in-memory
    // disc image.
    const auto* bytes = reinterpret_cast<const std::byte*>(data);
    (void)parseDiscPath(
        std::string(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 256)));
    auto fileSystem = openFileSystem(
        std::make_shared<MemoryBlockDevice>(std::vector<std::byte>(bytes, bytes + size)));
    if (fileSystem) {
        (void)(*fileSystem)->volumeLabel();
        int visits = 0;
        walk(**fileSystem, "", 0, visits);
    }
    return 0;
}
