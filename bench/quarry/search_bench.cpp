// Times quarryall's search over 100 jobs holding 5,000,000 files in all: by name
// mask alone, and by mask with size and date filters.
//
// Usage: quarry_search_bench [--jobs 100] [--files-per-job 50000] [--runs 3] [--keep DIR]
// Goal: each search answers in under 3 s.
#include <cstdio>
#include <string>

#include "bench/catalogue/job_generator.h"
#include "siblings/quarry/search/file_search.h"

namespace {

constexpr double kGoalSeconds = 3.0;

struct Options {
    int jobs = 100;
    std::uint64_t filesPerJob = 50'000;
    int runs = 3;
    std::string keep;
};

// An absent option keeps its default above; a value that is not a whole number stops the run.
Options parse(int argc, char** argv) {
    const lodestack::bench::CommandOptions given(argc, argv);
    Options options;
    given.read("--jobs", options.jobs);
    given.read("--files-per-job", options.filesPerJob);
    given.read("--runs", options.runs);
    given.read("--keep", options.keep);
    return options;
}

// Builds job ids that begin with a date: month job / 28 % 12 + 1, day job % 28 + 1, then "Job" and
// the number. For example, job 30 gives 20240203120000-Job 030.
std::string jobId(int job) {
    char id[64];
    std::snprintf(id, sizeof id, "2024%02d%02d120000-Job %03d", job / 28 % 12 + 1, job % 28 + 1,
                  job);
    return id;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace lodestack;
    const Options options = parse(argc, argv);
    const auto folder = bench::scratchFolder(options.keep, "quarry-bench");
    // Generation is skipped when the last job's file already exists, so a --keep folder from an
    // earlier run is reused. Only that one file is checked.
    if (!std::filesystem::exists(folder / (jobId(options.jobs - 1) + ".db"))) {
        std::printf("writing %d jobs of %llu files into %s\n", options.jobs,
                    static_cast<unsigned long long>(options.filesPerJob), folder.c_str());
        for (int job = 0; job < options.jobs; ++job) {
            const std::string id = jobId(job);
            // id.substr(15) drops the 14 digits and the dash, leaving "Job 030". The create time
            // is rebuilt from the id's date, and seed job + 1 gives each job different rows.
            bench::writeGeneratedJob(
                folder / (id + ".db"),
                {id, id.substr(15),
                 id.substr(0, 4) + "-" + id.substr(4, 2) + "-" + id.substr(6, 2) + " 12:00:00",
                 options.filesPerJob, static_cast<unsigned>(job + 1)});
        }
    }

    quarry::SearchQuery byName;
    byName.nameMask = "report_*.pdf";
    // The filtered query copies the name mask and adds a minimum size and a date range.
    quarry::SearchQuery filtered = byName;
    filtered.minSize = 10'000'000;
    filtered.fromDate = "2020-01-01";
    filtered.toDate = "2021-12-31";

    bool met = true;
    for (const auto& [label, query] :
         {std::pair{"name mask", byName}, std::pair{"mask, size and dates", filtered}}) {
        std::size_t hits = 0;
        // hits is set on every run; the count printed is the last run's.
        const double seconds = bench::bestOf(options.runs, [&] {
            return bench::secondsOf(
                [&] { hits = quarry::searchFolder(folder, query).hits.size(); });
        });
        // Both searches must meet the goal for the exit status to be 0.
        met = met && seconds < kGoalSeconds;
        std::printf("%s: %zu files found in %.3f s (goal < %.1f s): %s\n", label, hits, seconds,
                    kGoalSeconds, seconds < kGoalSeconds ? "met" : "MISSED");
    }
    if (options.keep.empty()) {
        std::filesystem::remove_all(folder);
    }
    return met ? 0 : 1;
}
