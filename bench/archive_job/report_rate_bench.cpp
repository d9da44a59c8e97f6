// How an archive job of a million files treats the window: the planner's "File"
// reports arrive over the bus as tallyman sends them, each counted and its file
// held open, while a 1 ms timer measures the longest stall of the event loop
// (the window must never freeze for more than 100 ms at a time).
//
//   archive_job_report_rate_bench [--benchmark_...]   ARCHIVE_BENCH_FILES=1000000
//
// The reports name 25,000 real files in turn: beyond the descriptor limit a file is
// only counted, so more distinct files would cost disk space, not job time.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/archive/job/archive_job.h"
#include "app/core/tests/support/fake_tool_launcher.h"
#include "app/core/tests/support/scripted_job_ui.h"
#include "platform/bus/qt/qt_endpoint.h"
#include "platform/drives/drive_ops.h"
#include "tools/common/tool_common.h"

namespace {

using namespace lodestack;
using namespace lodestack::corvath;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kRealFiles = 25000;
// One title serves to open the endpoint, as the reporter's target, and in the JobWindow, so the
// tool reports reach this process's handler.
constexpr const char* kTitle = "Archive status (report rate)";

// Treats every drive name as an optical drive with a medium in it and lets tray commands succeed.
// Locking the medium always fails.
class NoDrives : public drives::DriveOps {
public:
    std::vector<drives::OpticalDrive> list() override { return {}; }
    bool isOpticalDrive(std::string_view) override { return true; }
    bool mediumPresent(std::string_view) override { return true; }
    Result<void> openTray(std::string_view) override { return {}; }
    Result<void> closeTray(std::string_view) override { return {}; }
    Result<std::unique_ptr<drives::MediumLock>> lockMedium(std::string_view) override {
        return makeError("none");
    }
};

// Drops everything the job shows, so screen updates cost nothing in the measurement.
class QuietView : public BurnStatusView {
public:
    void clearMemo() override {}
    void showJobInfo(const std::string&, const std::string&, const std::string&) override {}
    void showCounter(const std::string&) override {}
    void showTimeLeft(const std::string&) override {}
    void enableEndButton(bool) override {}
    void closeDialog(std::string_view, DialogAnswer) override {}
    void watchMediaArrival(bool) override {}
};

// Supplies default OtherSettings and discards counter updates, so no file is written for them.
class FixedSerials : public DiscSerialSettings {
public:
    OtherSettings current() const override { return {}; }
    void storeStartValue(std::int64_t) override {}
};

// mkdtemp gives a unique root per run. The owner-only "run" folder is exported as
// LODESTACK_RUNTIME_DIR before any endpoint opens. "src" gets kRealFiles files, each holding its
// own number.
std::filesystem::path scratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "archive-bench-XXXXXX");
    const std::filesystem::path root = mkdtemp(pattern.data());
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    setenv("LODESTACK_RUNTIME_DIR", (root / "run").c_str(), 1);
    std::filesystem::create_directories(root / "src");
    for (std::size_t i = 0; i < kRealFiles; ++i) {
        std::ofstream(root / "src" / std::to_string(i)) << i;
    }
    return root;
}

// The longest stall of an event loop that only ticks: what the machine itself costs
// the window now, to read the stall under the reports against.
Clock::duration idleLongestGap(std::chrono::milliseconds length) {
    Clock::duration longest{};
    auto last = Clock::now();
    const auto end = last + length;
    QTimer ticker;
    ticker.setInterval(1);
    // Each tick records the time since the previous tick, and the loop quits on the first tick at
    // or past the end.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
        if (now >= end) {
            QCoreApplication::quit();
        }
    });
    ticker.start();
    QCoreApplication::exec();
    return longest;
}

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

void BM_MillionFileReports(benchmark::State& state) {
    const char* configured = std::getenv("ARCHIVE_BENCH_FILES");
    // Without the variable a million reports are sent. A value with no leading digits gives 0 from
    // strtoull.
    const std::uint64_t files = configured ? std::strtoull(configured, nullptr, 10) : 1000000;
    const auto root = scratchFolder();
    for (auto _ : state) {
        ScriptedJobUi ui;
        // Any dialog the job raises is answered Ok, so the run cannot wait on a person.
        ui.setFallback(DialogAnswer::Ok);
        QuietView view;
        FakeToolLauncher launcher;
        QtJobClock clock;
        NoDrives drives;
        FixedSerials serials;
        AutoloaderCommands commands;
        ArchiveJob job(
            ArchiveJobPorts{ui, view, launcher, clock, drives, serials, commands, {}, {}});
        auto endpoint = bus::QtEndpoint::open(kTitle);
        if (!endpoint) {
            state.SkipWithError(endpoint.error().message.c_str());
            return;
        }
        // Only reports from tallyman are routed into the job.
        const Tool accepted[] = {Tool::Tallyman};
        Clock::duration longestReport{};  // the job's own share of a stall
        (*endpoint)->setHandler([&](const bus::Message& message) -> std::int64_t {
            const auto begin = Clock::now();
            const auto routed = routeReport(message, commands, accepted);
            if (const auto* report = std::get_if<ToolReport>(&routed)) {
                job.toolReport(*report);
            }
            longestReport = std::max(longestReport, Clock::now() - begin);
            return kReportTaken;
        });
        ArchiveJobRequest request;
        request.jobName = "Bench";
        request.device = std::make_shared<TDeviceInfo>();
        request.device->drive = "sim:bench";
        request.fileCount = files;
        request.temporaryFolder = root;
        request.databaseFolder = root;
        // Measured before the job starts, so the idle baseline does not include any report
        // traffic.
        const auto idleGap = idleLongestGap(std::chrono::seconds(5));
        job.start(request, JobWindow{kTitle, (*endpoint)->handle()});

        // Sends on its own thread so the window's event loop is free to receive. The "Text" and
        // "End" reports close the planning.
        std::thread planner([&] {
            tools::Reporter reporter(std::string(tools::kTallymanSender), std::string(kTitle));
            for (std::uint64_t i = 0; i < files; ++i) {
                // i % kRealFiles cycles through the real files: report 25000 names file "0" again.
                reporter.report("", "File",
                                (root / "src" / std::to_string(i % kRealFiles)).string());
            }
            reporter.report("", "Text", (root / "Bench001.txt").string());
            reporter.report("", "End", "");
        });
        Clock::duration longestGap{};
        auto lastTick = Clock::now();
        const auto started = lastTick;
        QTimer ticker;
        ticker.setInterval(1);
        // Ends the loop once the launcher's last call is Kilnwrite, meaning planning is done. It
        // also ends the loop if the job stops first, marking the run as skipped.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            longestGap = std::max(longestGap, now - lastTick);
            lastTick = now;
            // Planning has ended: the first disc is being written, or the job stopped.
            if (!launcher.calls().empty() && launcher.calls().back().tool == Tool::Kilnwrite) {
                QCoreApplication::quit();
            } else if (!job.running()) {
                QCoreApplication::quit();
                state.SkipWithError("the job ended before writing; see the log");
            }
        });
        ticker.start();
        QCoreApplication::exec();
        planner.join();
        // Runs from the start of planning to the loop's end, and under UseManualTime it becomes
        // the iteration time.
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        state.SetIterationTime(seconds);
        // For example, 1,000,000 reports over 20 s gives 50,000 reports per second.
        state.counters["reports_per_s"] = double(files) / seconds;
        state.counters["longest_gap_ms"] = milliseconds(longestGap);
        state.counters["longest_report_ms"] = milliseconds(longestReport);
        state.counters["idle_longest_gap_ms"] = milliseconds(idleGap);
    }
    // Runs once after the loop, since the scratch files are shared by all iterations.
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_MillionFileReports)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

// The application object comes before the benchmarks because they run Qt event loops and open a
// bus endpoint.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
