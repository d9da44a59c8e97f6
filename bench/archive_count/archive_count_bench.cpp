// Counts the files and bytes below the given paths as the archive screen does, and
// prints "files bytes": count_bench.py times it against `find PATH -type f | wc -l`.
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "app/archive/screen/source_counter.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: archive_count_bench PATH...\n");
        return 2;
    }
    const std::vector<std::string> paths(argv + 1, argv + argc);
    const std::atomic<bool> cancelled{false};
    const lodestack::corvath::SourceCounter counter({}, cancelled);
    const auto counted = lodestack::corvath::countSelection(paths, counter, cancelled);
    std::printf("%llu %llu\n", static_cast<unsigned long long>(counted.totals.files),
                static_cast<unsigned long long>(counted.totals.bytes));
    return counted.found.size() == paths.size() ? 0 : 1;
}
