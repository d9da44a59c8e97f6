#pragma once
// Job databases of a given size for the benchmarks, written by tallyman's own index
// writer plus the job row, in a scratch folder (never in the repository).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace lodestack::bench {

struct GeneratedJob {
    std::string jobId;
    std::string jobName;
    std::string createTime;
    std::uint64_t files = 0;
    unsigned seed = 1;
};

// Files spread over nested folders (about 100 per folder), names with a mix of
// extensions, sizes and dates from the seed, discs of about 20,000 files each.
void writeGeneratedJob(const std::filesystem::path& file, const GeneratedJob& job);

// A fresh scratch folder: the given one, or one under the system's temporary folder.
std::filesystem::path scratchFolder(const std::string& keep, const std::string& prefix);

// The best of runs of a measurement in seconds.
template <class Measure>
double bestOf(int runs, Measure measure) {
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        best = std::min(best, measure());
    }
    return best;
}

double secondsOf(const auto& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace lodestack::bench
