/*
 * Helpers shared by the image tests. They cover a scratch folder per test, tree entries with a
 * fixed modification time, streaming an ImageStream into a sparse file, running shell commands
 * through popen, and snapshotting the files and folders under a root. A test usually builds
 * sources with writeFile and fileEntry, writes the image with streamToFile, unpacks it with
 * runCommand, then compares with readTree and treeDifferences or listFolders. The folder comes
 * from LODESTACK_HOME when it is set, else from the system temp directory.
 */
#include "recorder/image/tests/image_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/wait.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace lodestack::image::test {

std::filesystem::path testFolder() {
    const char* home = std::getenv("LODESTACK_HOME");
    // One folder per test, also when several run in one process.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "image-test";
    // Parameterised suites have names such as "Kinds/IsoKindTest"; without the replace, the slash
    // would make a nested folder.
    std::replace(name.begin(), name.end(), '/', '_');
    const std::filesystem::path folder =
        std::filesystem::path(home != nullptr ? home : std::filesystem::temp_directory_path()) /
        name;
    std::filesystem::create_directories(folder);
    return folder;
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
    // Parent folders are made first so deep disc paths can be written directly. The temporary
    // ofstream is flushed and closed at the end of the statement.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

TreeEntry fileEntry(const std::string& discPath, const std::filesystem::path& source) {
    TreeEntry entry;
    entry.discPath = discPath;
    entry.source = source;
    // The size is read now, so the planned size matches the content. The fixed time keeps image
    // timestamps independent of when the test runs.
    entry.size = std::filesystem::file_size(source);
    entry.mtimeSeconds = 1700000000;
    return entry;
}

TreeEntry folderEntry(const std::string& discPath) {
    TreeEntry entry;
    entry.discPath = discPath;
    entry.isFolder = true;
    entry.mtimeSeconds = 1700000000;
    return entry;
}

Result<void> streamToFile(ImageStream& stream, const std::filesystem::path& target,
                          std::size_t chunk) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return makeError("cannot create " + target.string());
    }
    std::vector<std::byte> buffer(chunk);
    const std::vector<std::byte> zeroBlock(chunk);
    std::uint64_t written = 0;
    for (;;) {
        auto got = stream.read(buffer);
        if (!got) {
            ::close(fd);
            return got.error();
        }
        if (*got == 0) {
            break;
        }
        // A piece that is all zeros is skipped with lseek instead of written, leaving a hole. The
        // ftruncate below then sets the full length, so a trailing run of zeros still counts
        // toward the size.
        const bool zeros =
            std::all_of(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*got),
                        [](std::byte b) { return b == std::byte{0}; });
        const bool ok = zeros ? ::lseek(fd, static_cast<off_t>(*got), SEEK_CUR) >= 0
                              : ::write(fd, buffer.data(), *got) == static_cast<ssize_t>(*got);
        if (!ok) {
            ::close(fd);
            return makeError("cannot write " + target.string());
        }
        written += *got;
    }
    const bool truncated = ::ftruncate(fd, static_cast<off_t>(written)) == 0;
    ::close(fd);
    if (!truncated) {
        return makeError("cannot size " + target.string());
    }
    // A stream that returns 0 before size() bytes is reported only after the file has been closed.
    if (written != stream.size()) {
        return makeError("stream ended early");
    }
    return {};
}

CommandResult runCommand(const std::string& command) {
    CommandResult result;
    // stderr is merged into output. If popen fails, status stays -1 and output stays empty.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.output.append(buffer.data(), got);
    }
    const int status = ::pclose(pipe);
    // A command killed by a signal has no exit code and reports -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string compareCommandOutput(const std::string& command,
                                 const std::filesystem::path& expected) {
    // stderr is not redirected here, so the command's messages reach the test log and are not
    // compared.
    FILE* pipe = ::popen(command.c_str(), "r");
    std::ifstream file(expected, std::ios::binary);
    if (pipe == nullptr || !file) {
        return "cannot start " + command;
    }
    std::vector<char> got(1 << 20);
    std::vector<char> want(1 << 20);
    std::uint64_t offset = 0;
    std::string difference;
    for (;;) {
        // fread on a pipe keeps reading until the buffer is full or the output ends, so a count
        // below 1 MiB marks the end (checked below).
        const std::size_t n = std::fread(got.data(), 1, got.size(), pipe);
        file.read(want.data(), static_cast<std::streamsize>(n));
        // The file is read for the same count; fewer bytes mean the command printed more than the
        // file holds.
        if (static_cast<std::size_t>(file.gcount()) != n) {
            difference = "output longer than the file";
            break;
        }
        if (std::memcmp(got.data(), want.data(), n) != 0) {
            difference = "differs within the MiB at " + std::to_string(offset);
            break;
        }
        offset += n;
        if (n < got.size()) {
            break;
        }
    }
    // After the output has ended, any byte left in the file means the output was too short.
    if (difference.empty() && file.peek() != std::ifstream::traits_type::eof()) {
        difference = "output ends at " + std::to_string(offset);
    }
    const int status = ::pclose(pipe);
    // The exit status is checked only when the bytes matched, so a byte difference is the one
    // reported.
    if (difference.empty() && status != 0) {
        difference = "command failed: " + command;
    }
    return difference;
}

std::string quoted(const std::filesystem::path& path) {
    std::string out = "'";
    for (char c : path.string()) {
        // Inside single quotes, a quote is written as close, escaped quote, reopen: it's becomes
        // 'it'\''s'.
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

std::map<std::string, std::string> readTree(const std::filesystem::path& root) {
    std::map<std::string, std::string> files;
    // Only regular files are kept, keyed by their path relative to root.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        files[entry.path().lexically_relative(root).string()] = content.str();
    }
    return files;
}

std::string treeDifferences(const std::map<std::string, std::string>& expected,
                            const std::map<std::string, std::string>& actual) {
    std::string out;
    // The first pass reports expected paths that are missing or hold other bytes; the second
    // reports paths found only in actual.
    for (const auto& [path, content] : expected) {
        auto found = actual.find(path);
        if (found == actual.end()) {
            out += "missing: " + path + "\n";
        } else if (found->second != content) {
            out += "different bytes: " + path + "\n";
        }
    }
    for (const auto& [path, content] : actual) {
        if (!expected.contains(path)) {
            out += "unexpected: " + path + "\n";
        }
    }
    return out;
}

std::vector<std::string> listFolders(const std::filesystem::path& root) {
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_directory()) {
            folders.push_back(entry.path().lexically_relative(root).string());
        }
    }
    // Sorted because the directory iteration order is unspecified.
    std::sort(folders.begin(), folders.end());
    return folders;
}

}  // namespace lodestack::image::test
