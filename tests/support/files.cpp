/*
 * Reads, writes and generates whole files and folder trees for tests, and builds and removes a
 * folder chain deeper than one path can name. makeDeepTree descends by file descriptors with
 * mkdirat and openat, never passing the full path to a call, and removeDeepTree hands the removal
 * to rm.
 */
#include "tests/support/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
        // Each generator output is cut to its low byte, so the same seed always gives the same
        // bytes.
        byte = static_cast<char>(generator());
    }
    return bytes;
}

std::string makeDeepTree(const fsys::path& top) {
    const std::string name(200, 'd');
    std::string path = top.string();
    int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    // Each level adds 201 bytes ("/" plus the name); with a 10-byte top, 21 levels reach 4231 and
    // a 22nd gives 4432, which ends the loop. A failed open also ends it.
    while (folder >= 0 && path.size() < 4300) {
        ::mkdirat(folder, name.c_str(), 0700);
        const int child = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(folder);
        folder = child;
        path += "/" + name;
    }
    ::close(::openat(folder, "a.txt", O_WRONLY | O_CREAT, 0600));
    ::close(folder);
    return path;
}

void removeDeepTree(const fsys::path& top) {
    // rm walks relative to each folder.
    const std::string command = "rm -rf '" + (top / std::string(200, 'd')).string() + "'";
    if (std::system(command.c_str()) != 0) {
        std::perror(command.c_str());
    }
}

void writeFile(const fsys::path& file, const std::string& content) {
    fsys::create_directories(file.parent_path());
    // The temporary stream is closed at the end of this statement, so the content is written
    // before the function returns.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

std::map<std::string, std::string> readTree(const fsys::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fsys::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            // Keys are relative to root: root/a/b becomes "a/b".
            tree[fsys::relative(entry.path(), root).string()] = readFile(entry.path());
        }
    }
    return tree;
}

}  // namespace lodestack::test_support
