#include "tests/support/files.h"

#include <fstream>
#include <random>
#include <sstream>

namespace lodestack::test_support {

namespace fsys = std::filesystem;

std::string readFile(const fsys::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator());
    }
    return bytes;
}

void writeFile(const fsys::path& file, const std::string& content) {
    fsys::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

std::map<std::string, std::string> readTree(const fsys::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fsys::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            tree[fsys::relative(entry.path(), root).string()] = readFile(entry.path());
        }
    }
    return tree;
}

}  // namespace lodestack::test_support
