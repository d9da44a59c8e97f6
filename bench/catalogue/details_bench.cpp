// Times opening the details of a job of 1,000,000 files (summary, disc list and the
// whole folder tree ready to browse) against the sqlite3 shell printing every
// FileInfo row to /dev/null, in the same run and on a warm cache.
//
// Usage: catalogue_details_bench [--files 1000000] [--runs 3] [--keep DIR]
// Goal: within 1.5x of sqlite3 "select * from FileInfo".
#include <QApplication>
#include <QSignalSpy>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/catalogue/model/job_database.h"
#include "app/catalogue/ui/part_content_form.h"
#include "app/catalogue/ui/sibling_launcher.h"
#include "bench/catalogue/job_generator.h"
#include "platform/fs/folders.h"

namespace {

constexpr double kGoal = 1.5;

struct Options {
    std::uint64_t files = 1'000'000;
    int runs = 3;
    std::string keep;
};

Options parse(int argc, char** argv) {
    const lodestack::bench::CommandOptions given(argc, argv);
    Options options;
    given.read("--files", options.files);
    given.read("--runs", options.runs);
    given.read("--keep", options.keep);
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace lodestack;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const Options options = parse(argc, argv);
    const auto folder = bench::scratchFolder(options.keep, "catalogue-bench");
    const auto database = folder / "20240131235959-Million.db";

    std::printf("writing %llu FileInfo rows into %s\n",
                static_cast<unsigned long long>(options.files), database.c_str());
    bench::writeGeneratedJob(
        database, {"20240131235959-Million", "Million", "2024-01-31 23:59:59", options.files, 7});

    const std::string shell =
        "sqlite3 '" + database.string() + "' 'select * from FileInfo' > /dev/null";
    const double sqlite = bench::bestOf(options.runs, [&] {
        return bench::secondsOf([&] {
            if (std::system(shell.c_str()) != 0) {
                std::fprintf(stderr, "sqlite3 failed\n");
            }
        });
    });

    corvath::Language language(fs::programFolder());
    catalogue::SiblingLauncher launcher(fs::programFolder());
    catalogue::PartContentForm form(language, launcher);
    const double details = bench::bestOf(options.runs, [&] {
        return bench::secondsOf([&] {
            QSignalSpy loaded(&form, &catalogue::PartContentForm::filesLoaded);
            form.prepare(*catalogue::readJobDatabase(database));
            loaded.wait(60'000);
        });
    });
    const auto folders = form.fileTree() ? form.fileTree()->folderCount() : 0;
    form.reject();

    const double ratio = details / sqlite;
    std::printf("sqlite3 select * from FileInfo: %.3f s\n", sqlite);
    std::printf("job details ready (%zu folders): %.3f s\n", folders, details);
    std::printf("ratio %.2f (goal <= %.1f): %s\n", ratio, kGoal, ratio <= kGoal ? "met" : "MISSED");
    if (options.keep.empty()) {
        std::filesystem::remove_all(folder);
    }
    return ratio <= kGoal ? 0 : 1;
}
