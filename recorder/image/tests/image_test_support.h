#pragma once
// What the image tests share: a folder of sources, streaming an image into a file,
// and running the independent readers.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "recorder/image/image_stream.h"

namespace lodestack::image::test {

std::filesystem::path testFolder();  // fresh for each test

void writeFile(const std::filesystem::path& path, const std::string& content);
// A file entry whose planned size is the source's size now.
TreeEntry fileEntry(const std::string& discPath, const std::filesystem::path& source);
TreeEntry folderEntry(const std::string& discPath);

// Streams the whole image into `target`, reading `chunk` bytes at a time. Blocks of
// zeros become holes, so images of large sparse sources stay small on disk.
Result<void> streamToFile(ImageStream& stream, const std::filesystem::path& target,
                          std::size_t chunk = 1 << 20);

struct CommandResult {
    int status = -1;
    std::string output;  // stdout and stderr
};
CommandResult runCommand(const std::string& command);
std::string quoted(const std::filesystem::path& path);
// Runs `command` and compares its standard output with the file `expected` in large
// pieces (cmp is too slow for a file of several GiB). Empty when they are equal,
// else what differs.
std::string compareCommandOutput(const std::string& command, const std::filesystem::path& expected);

// Every regular file below `root`, as "a/b/c" -> content.
std::map<std::string, std::string> readTree(const std::filesystem::path& root);
// "" when both trees hold the same files with the same bytes, else the paths that
// differ (the contents may be large; they are not printed).
std::string treeDifferences(const std::map<std::string, std::string>& expected,
                            const std::map<std::string, std::string>& actual);
// Every folder below `root`, as "a/b".
std::vector<std::string> listFolders(const std::filesystem::path& root);

}  // namespace lodestack::image::test
