// Reading a file through discfs (timed 64 KiB reads, as a restore reads) against
// `cat` of the whole image, both from the page cache, in the same run.
//   discfs_read_bench <image> <path on the disc>
//   discfs_read_bench --make-udf <image> <source file>   (a UDF 2.60 image of one file)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fstream>

#include "discfs/disc_file_system.h"
#include "recorder/image/image_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed time since the given point, on the steady clock, in seconds.
double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Runs cat on the whole image through the shell with the path in single quotes. A failing cat ends
// the program with status 1.
double catSeconds(const std::string& image) {
    const std::string command = "cat '" + image + "' > /dev/null";
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "cat failed\n");
        std::exit(1);
    }
    return seconds(start);
}

// Times opening the disc, opening the file and reading the file to its end in 64 KiB blocks, so
// the open cost counts in the rate. bytes receives the total read, for the rate in main. Any error
// ends the program with status 1.
double discfsSeconds(const std::string& image, const std::string& path, std::uint64_t& bytes) {
    const auto start = Clock::now();
    auto disc = lodestack::discfs::openDisc(image);
    if (!disc) {
        std::fprintf(stderr, "%s\n", disc.error().message.c_str());
        std::exit(1);
    }
    auto file = (*disc)->openFile(path);
    if (!file) {
        std::fprintf(stderr, "%s\n", file.error().message.c_str());
        std::exit(1);
    }
    std::vector<std::byte> block(65536);
    bytes = 0;
    for (;;) {
        // Each read starts at the running total, so it continues where the last one stopped; a
        // read of 0 bytes means the end of the file.
        auto got = (*file)->read(bytes, block);
        if (!got) {
            std::fprintf(stderr, "%s\n", got.error().message.c_str());
            std::exit(1);
        }
        if (*got == 0) {
            break;
        }
        bytes += *got;
    }
    return seconds(start);
}

// Writes a UDF 2.60 image holding the one source file at the disc root, under the source's own
// file name. The image stream is pulled in 1 MiB chunks until it returns 0.
int makeUdf(const std::string& image, const std::string& source) {
    lodestack::image::TreeEntry entry;
    entry.discPath = std::filesystem::path(source).filename().string();
    entry.source = std::filesystem::absolute(source);
    entry.size = std::filesystem::file_size(source);
    lodestack::image::ImageOptions options;
    options.udfRevision = lodestack::image::UdfRevision::R260;
    options.volumeLabel = "BENCH";
    auto stream = lodestack::image::makeImageStream({entry}, options);
    if (!stream) {
        std::fprintf(stderr, "%s\n", stream.error().message.c_str());
        return 1;
    }
    std::ofstream out(image, std::ios::binary);
    std::vector<std::byte> chunk(1 << 20);
    for (;;) {
        auto got = (*stream)->read(chunk);
        if (!got) {
            std::fprintf(stderr, "%s\n", got.error().message.c_str());
            return 1;
        }
        if (*got == 0) {
            return 0;
        }
        out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(*got));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The image-making form needs exactly an image path and a source file after the flag.
    if (argc == 4 && std::string(argv[1]) == "--make-udf") {
        return makeUdf(argv[2], argv[3]);
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <image> <path on the disc>\n", argv[0]);
        return 2;
    }
    // The absolute path is used so the shell command and discfs both see the same file.
    const std::string image = std::filesystem::absolute(argv[1]).string();
    const double imageBytes = static_cast<double>(std::filesystem::file_size(image));
    catSeconds(image);  // warm the page cache
    double best_cat = 1e9;
    double best_discfs = 1e9;
    std::uint64_t fileBytes = 0;
    // Three rounds alternate cat and discfs and keep the best time of each, so one slow run does
    // not decide the result.
    for (int round = 0; round < 3; ++round) {
        best_cat = std::min(best_cat, catSeconds(image));
        best_discfs = std::min(best_discfs, discfsSeconds(image, argv[2], fileBytes));
    }
    // Rates are in MB of 10^6 bytes per second. cat is rated on the whole image and discfs only on
    // the file's bytes; for example, a 500 MB image read in 0.25 s gives 2000 MB/s.
    const double catRate = imageBytes / best_cat / 1e6;
    const double discfsRate = static_cast<double>(fileBytes) / best_discfs / 1e6;
    std::printf("cat of the image:        %8.1f MB/s\n", catRate);
    std::printf("discfs read of the file: %8.1f MB/s\n", discfsRate);
    // The ratio is only printed; the exit status is 0 whether or not the goal is met.
    std::printf("discfs / cat:            %8.1f %%  (goal: at least 90 %%)\n",
                100.0 * discfsRate / catRate);
    return 0;
}
