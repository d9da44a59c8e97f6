#pragma once
// Whole files as bytes, for setting up and checking folder trees in tests.

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

namespace lodestack::test_support {

// Empty when the file cannot be read.
std::string readFile(const std::filesystem::path& file);
// Creates the parent folders; replaces what was there.
void writeFile(const std::filesystem::path& file, const std::string& content);
// Content that does not compress, the same for the same seed.
std::string randomBytes(std::size_t count, unsigned seed);
// Folders of 200-byte names nested below top (which must exist) until the path is
// longer than the system opens (4,300 bytes), with an empty a.txt in the deepest;
// returns that folder's path. Made relative to each parent, as no call takes the whole
// path; removeDeepTree removes it again, as remove_all cannot.
std::string makeDeepTree(const std::filesystem::path& top);
void removeDeepTree(const std::filesystem::path& top);

// Every regular file below root as "a/b" -> content.
std::map<std::string, std::string> readTree(const std::filesystem::path& root);

}  // namespace lodestack::test_support
