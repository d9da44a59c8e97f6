// Streams the image of a folder into a file (by default /dev/null) and prints the
// bytes and seconds, for image_bench.py to compare with cat and xorriso.
//
// image_stream_bench <folder> <udf102|udf150|udf201|udf250|udf260|iso1|iso2|joliet1|joliet2>
//                    [--checksums] [--sha256] [--output PATH]
// --sha256 hashes every file as it streams, as a disc with a checksum list does.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "recorder/image/block_checksums.h"
#include "recorder/image/image_builder.h"

namespace {

using namespace lodestack::image;

// A file system name accepted on the command line, with the kind and UDF revision it selects.
struct FileSystemChoice {
    const char* name;
    FileSystemKind kind;
    UdfRevision revision;
};

// The ISO and Joliet names still fill the revision field, with R102.
constexpr FileSystemChoice kChoices[] = {
    {"udf102", FileSystemKind::Udf, UdfRevision::R102},
    {"udf150", FileSystemKind::Udf, UdfRevision::R150},
    {"udf201", FileSystemKind::Udf, UdfRevision::R201},
    {"udf250", FileSystemKind::Udf, UdfRevision::R250},
    {"udf260", FileSystemKind::Udf, UdfRevision::R260},
    {"iso1", FileSystemKind::Iso9660L1, UdfRevision::R102},
    {"iso2", FileSystemKind::Iso9660L2, UdfRevision::R102},
    {"joliet1", FileSystemKind::Iso9660L1Joliet, UdfRevision::R102},
    {"joliet2", FileSystemKind::Iso9660L2Joliet, UdfRevision::R102},
};

std::vector<TreeEntry> treeOf(const std::filesystem::path& root) {
    std::vector<TreeEntry> entries;
    for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
        TreeEntry entry;
        entry.discPath = item.path().lexically_relative(root).string();
        entry.isFolder = item.is_directory();
        if (!entry.isFolder) {
            entry.source = item.path();
            entry.size = item.file_size();
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

int usage() {
    std::fprintf(stderr,
                 "usage: image_stream_bench <folder> <file system> [--checksums] [--sha256] "
                 "[--output PATH]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage();
    const FileSystemChoice* choice = nullptr;
    // The second argument must match a name exactly; an unknown one is bad usage.
    for (const auto& c : kChoices)
        if (std::strcmp(c.name, argv[2]) == 0)
            choice = &c;
    if (choice == nullptr)
        return usage();
    bool checksums = false;
    bool sha256 = false;
    std::string output = "/dev/null";
    // Options after the file system name may come in any order. --output takes the next word; an
    // --output with nothing after it, or any other word, is bad usage.
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--checksums") == 0)
            checksums = true;
        else if (std::strcmp(argv[i], "--sha256") == 0)
            sha256 = true;
        else if (std::strcmp(argv[i], "--output") == 0 && i + 1 < argc)
            output = argv[++i];
        else
            return usage();
    }

    // The clock starts before the folder walk and the stream setup, so both count in the printed
    // seconds.
    const auto start = std::chrono::steady_clock::now();
    ImageOptions options;
    options.kind = choice->kind;
    options.udfRevision = choice->revision;
    options.volumeLabel = "Bench";
    options.timestamp = 1700000000;
    std::vector<FileDigest> digests;
    // With --sha256 the builder is given a vector for file digests. Nothing reads it afterwards,
    // so only the hashing cost shows in the time.
    if (sha256)
        options.fileDigests = &digests;
    auto made = makeImageStream(treeOf(argv[1]), options);
    if (!made) {
        std::fprintf(stderr, "%s\n", made.error().message.c_str());
        return 1;
    }
    std::unique_ptr<ImageStream> stream = std::move(*made);
    // --checksums wraps the stream, so the bytes counted and written are those the wrapper
    // returns.
    if (checksums)
        stream = std::make_unique<ChecksummedStream>(std::move(stream));

    // An output that cannot be opened is reported with the usage text and status 2.
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return usage();
    // Reads 128 KiB at a time.
    std::vector<std::byte> buffer(128 << 10);
    std::uint64_t total = 0;
    for (;;) {
        auto got = stream->read(buffer);
        if (!got) {
            std::fprintf(stderr, "%s\n", got.error().message.c_str());
            return 1;
        }
        if (*got == 0)
            break;
        // A short or failed write ends with status 1 and no message.
        if (::write(fd, buffer.data(), *got) != static_cast<ssize_t>(*got))
            return 1;
        total += *got;
    }
    ::close(fd);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Printed as bytes=N seconds=S, on one line.
    std::printf("bytes=%llu seconds=%.3f\n", static_cast<unsigned long long>(total), seconds);
    return 0;
}
