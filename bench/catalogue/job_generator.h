#pragma once
// Job databases of a given size for the benchmarks, written by tallyman's own index
// writer plus the job row, in a scratch folder (never in the repository).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "platform/text/whole_number.h"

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

// "--name value" pairs of a benchmark's command line; read() leaves the default in
// place for a name that is absent and stops the run on a value that is not a number.
class CommandOptions {
public:
    CommandOptions(int argc, char** argv);
    void read(const std::string& name, std::string& value) const;
    template <class Number>
    void read(const std::string& name, Number& value) const {
        const auto found = m_values.find(name);
        if (found != m_values.end()) {
            const auto number = text::parseWhole<Number>(found->second);
            if (!number) {
                refuse(name, found->second);
            }
            value = *number;
        }
    }

private:
    [[noreturn]] static void refuse(const std::string& name, const std::string& value);

    std::map<std::string, std::string> m_values;
};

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
