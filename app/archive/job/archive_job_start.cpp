// Job start and planning: the job description file, tallyman and its reports, the
// job row and the kept copy of the index database, the file-count check.
#include <filesystem>

#include "app/archive/job/archive_job_machine.h"
#include "app/archive/job/job_description.h"
#include "app/archive/job/job_texts.h"
#include "app/archive/job/kept_database.h"
#include "app/archive/job/setting_range.h"
#include "app/core/jobs/job_claim.h"
#include "app/core/language/placeholders.h"
#include "app/core/log/log_writer.h"
#include "platform/fs/file_io.h"
#include "platform/text/text.h"

namespace lodestack::corvath {

namespace {

// Bytes in one MiB (1024 × 1024); recordJobRow rounds the job's total size up to whole MiB with
// it.
constexpr std::int64_t kMiB = 1048576;

// ".001" and the like: a point and three digits.
std::optional<int> segmentNumber(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    if (extension.size() != 4 || !std::isdigit(static_cast<unsigned char>(extension[1])) ||
        !std::isdigit(static_cast<unsigned char>(extension[2])) ||
        !std::isdigit(static_cast<unsigned char>(extension[3]))) {
        return std::nullopt;
    }
    return std::stoi(extension.substr(1));
}

// Joins the note lines with "|" between them and none before or after: {"a", "b"} gives "a|b", and
// no lines give an empty string.
std::string joinNote(const std::vector<std::string>& lines) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        joined += (i == 0 ? "" : "|") + lines[i];
    }
    return joined;
}

}  // namespace

// m_ports is declared before m_traybot, so it is already moved in when the conversation takes its
// launcher, clock and commands; the machine itself is the conversation's listener.
ArchiveJobMachine::ArchiveJobMachine(ArchiveJobPorts ports)
    : m_ports(std::move(ports)),
      m_traybot(m_ports.launcher, m_ports.clock, m_ports.commands, *this) {}

ArchiveJobMachine::~ArchiveJobMachine() = default;

// Resets everything a job uses, so one machine can run job after job. m_stamp must be set before
// claimJob, which builds the job id from it.
void ArchiveJobMachine::start(ArchiveJobRequest request, JobWindow window) {
    m_request = std::move(request);
    m_window = std::move(window);
    m_traybot.stop();
    m_traybot.setAutoloader(m_window.handle, m_request.device ? m_request.device->robotId : "");
    m_ports.commands.clear();
    m_robotInUse = m_writeError = m_abortRequested = false;
    m_planningEnded = m_promptOpen = m_promptClosedByMedia = false;
    const auto now = m_ports.clock.now();
    const std::tm local = localTime(now);
    m_stamp = compactTimeStamp(local);
    m_startText = readableTimeStamp(local);
    m_startTime = std::chrono::system_clock::to_time_t(now);
    m_ports.view.clearMemo();
    m_finished = m_failed = 0;
    m_currentDisc = m_currentCopy = 0;
    // The request's estimate stands until planning ends and the disc lists actually reported
    // replace it.
    m_discCount = m_request.estimatedDiscs;
    m_outcome = ArchiveOutcome{};
    // toolReport passes planner reports on only in this phase, so it is set before the planner can
    // start.
    m_phase = Phase::Planning;

    refreshCounter();
    m_ports.view.showJobInfo(
        format("Archive.stBSJobTitle", {m_request.jobName}),
        format("Archive.stBSDiscType", {std::string(discTypeInfo(m_request.discType).name)}),
        format("Archive.stBSStartTime", {m_startText}));
    m_ports.view.enableEndButton(true);
    m_ports.view.showTimeLeft("");
    status("Archive.stBSSAlloting");
    memo("Archive.stPrepareData", {m_request.jobName});

    m_plannedFiles = 0;
    m_numberedSegments.clear();
    m_segments.clear();
    m_hashFiles.clear();
    m_copyHashes.clear();
    // A fresh holder for this job: countPlannedFile dereferences m_sources for every reported
    // file.
    m_sources.emplace(SourceHolder::forJob());
    m_keptWritten = m_recordFailed = m_planRefused = false;
    // The order matters. The claim supplies the job id and work folder that the description file
    // is written into, and short-circuiting skips the later steps once one fails. On any failure
    // the planner never starts and afterDisc ends the job.
    if (!claimJob() || !settingsInRange() || !writeJobDescription()) {
        m_abortRequested = true;
        afterDisc(false);
        return;
    }
    startPlanner();
}

// A capacity or split threshold that cannot work would plan discs no recorder can
// write, or none at all: named before the planner starts.
bool ArchiveJobMachine::settingsInRange() {
    // settingRangeArguments gives four texts, read here in order as setting name, value, lower
    // bound and upper bound.
    const auto outside = settingOutsideRange(m_request);
    if (!outside) {
        return true;
    }
    const std::vector<std::string> arguments = settingRangeArguments(*outside);
    WriteLog("The job cannot start: %s = %s is outside %s to %s.", arguments[0].c_str(),
             arguments[1].c_str(), arguments[2].c_str(), arguments[3].c_str());
    memo("Archive.stSettingOutOfRange", arguments);
    return false;
}

// The job's id and working folder are its own before anything is written: two jobs
// of one name started in one second get ids of their own ("-2").
bool ArchiveJobMachine::claimJob() {
    // Until a claim succeeds, workFolder() returns an empty path.
    m_jobFolder.reset();
    // The candidate id is "<stamp>-<job name>". The claim may hand back another id, which replaces
    // it.
    m_jobId = m_stamp + "-" + m_request.jobName;
    clearDeadJobs(m_request.temporaryFolder);
    auto claim = claimArchiveJob(m_request.databaseFolder, m_request.temporaryFolder, m_jobId);
    if (!claim) {
        WriteLog("The job could not start: %s", claim.error().message.c_str());
        keptDatabaseFailed(claim.error().message);
        return false;
    }
    m_jobId = claim->jobId;
    m_jobFolder.emplace(std::move(claim->folder));
    return true;
}

// Sets both flags, so the job ends and its record counts as failed. On a failed claim, the path
// shown is built from the unclaimed candidate id.
void ArchiveJobMachine::keptDatabaseFailed(const std::string& reason) {
    m_recordFailed = true;
    m_abortRequested = true;
    memo("Archive.stKeptDatabaseFailed", {keptDatabase().string(), reason});
}

// m_jobFiles restarts with just the description file. Planner "Text" reports append one disc list
// per disc, so index n is disc n's list.
bool ArchiveJobMachine::writeJobDescription() {
    const auto file = workFolder() / (jobId() + ".txt");
    m_jobFiles = {file.string()};
    auto written = text::writeUtf16LeLines(file, jobDescriptionLines(m_request, jobId()));
    if (!written) {
        WriteLog("The job description file %s could not be written: %s", file.c_str(),
                 written.error().message.c_str());
        memo("Archive.stJobFileFailed", {file.string()});
        return false;
    }
    return true;
}

// The planner gets the caller parameter built from the window title, the work folder as target and
// the description file as source. Its exit notice goes to plannerExited.
void ArchiveJobMachine::startPlanner() {
    const std::string parameters = callerParameter(m_window.title) + " --target " +
                                   quoteArgument(workFolder().string()) + " --source " +
                                   quoteArgument(m_jobFiles.front());
    auto started = m_ports.launcher.start(
        Tool::Tallyman, parameters, [this](const launch::ChildExit& exit) { plannerExited(exit); });
    WriteLog("Calculating and assigning files...");
    if (!started) {
        // Nothing will ever report: the job ends as if the planner had died.
        m_ports.clock.after(std::chrono::milliseconds(0), [this] {
            plannerExited(launch::ChildExit{0, -1, false});
        });
    }
}

// A report from a tool outside its phase is dropped, for example a planner report that arrives
// after writing began.
void ArchiveJobMachine::toolReport(const ToolReport& report) {
    if (report.tool == Tool::Tallyman && m_phase == Phase::Planning) {
        plannerReport(report);
    } else if (report.tool == Tool::Kilnwrite && m_phase == Phase::Writing) {
        writerReport(report);
    }
}

// Items other than these five are ignored.
void ArchiveJobMachine::plannerReport(const ToolReport& report) {
    if (report.item == "Text") {
        m_jobFiles.push_back(report.value);
    } else if (report.item == "Split") {
        m_segments.push_back(report.value);
    } else if (report.item == "File") {
        countPlannedFile(report.value);
    } else if (report.item == "Error") {
        plannerRefused(report);
    } else if (report.item == "End") {
        planningEnded();
    }
}

// The planner names what it could not plan (a file, a folder, a setting, a file it
// could not write) and why; no disc list follows, so the job ends at its "End".
void ArchiveJobMachine::plannerRefused(const ToolReport& report) {
    m_planRefused = true;
    // The path is escaped before it goes into the log and memo lines; value2 carries the planner's
    // reason.
    const std::string shown = text::escapeLineSafePath(report.value);
    WriteLog("The job cannot be planned: %s: %s", shown.c_str(), report.value2.c_str());
    memo("Archive.stPlanRefused", {shown, report.value2});
}

// A split file is reported segment by segment (".001", ".002", ... ".003.end"):
// its numbered segments are taken back when its last one comes, so it counts once.
void ArchiveJobMachine::countPlannedFile(const std::string& path) {
    // Example "x.dat.003.end": the stem "x.dat.003" gives 3, the base drops the last 8 characters
    // (".003.end") to leave "x.dat", and the loop erases "x.dat.002" and "x.dat.001", decrementing
    // once for each one found. The final increment then leaves one count for the whole file. An
    // ".end" without a number gives k = -1, so nothing is taken back. The m_plannedFiles > 0 test
    // keeps the unsigned count from wrapping.
    const std::filesystem::path file(path);
    if (file.extension() == ".end") {
        const auto last = segmentNumber(file.stem());
        const std::string base =
            path.substr(0, path.size() - std::min<std::size_t>(8, path.size()));
        for (int k = last.value_or(0) - 1; k >= 1; --k) {
            if (m_plannedFiles > 0 && m_numberedSegments.erase(base + "." + threeDigits(k)) > 0) {
                --m_plannedFiles;
            }
        }
    } else if (segmentNumber(file)) {
        m_numberedSegments.insert(path);
    }
    // Each reported path is held, segments included, whether it is counted or taken back.
    m_sources->hold(file);
    ++m_plannedFiles;
}

// Runs at the planner's "End". From here on plannerExited ignores the planner's exit.
void ArchiveJobMachine::planningEnded() {
    m_planningEnded = true;
    if (m_planRefused) {
        m_abortRequested = true;
        afterDisc(false);
        return;
    }
    WriteLog("%s.db is builded.", jobId().c_str());
    // The segment set is needed only while counting.
    m_numberedSegments.clear();
    // Files that are not held open are only logged; the job goes on.
    if (m_sources->notHeld() > 0) {
        WriteLog(
            "%llu of the job's files are not held open (descriptor limit reached or "
            "file unreadable).",
            static_cast<unsigned long long>(m_sources->notHeld()));
    }
    if (!recordJobRow()) {
        afterDisc(false);
        return;
    }
    // m_jobFiles holds the description plus one list per disc: 4 entries mean 3 discs.
    if (m_jobFiles.size() != std::size_t(m_discCount) + 1) {
        m_discCount = static_cast<int>(m_jobFiles.size()) - 1;
        refreshCounter();
    }
    m_currentDisc = 1;
    m_currentCopy = 1;
    // A count that differs from the request's file count, or a plan without discs, shows the
    // check-file dialog and ends the job before any disc.
    if (m_request.fileCount != m_plannedFiles || m_discCount == 0) {
        WriteLog("The planner placed %llu files, %llu were counted.",
                 static_cast<unsigned long long>(m_plannedFiles),
                 static_cast<unsigned long long>(m_request.fileCount));
        memo("Archive.stFileCountDiffers",
             {std::to_string(m_plannedFiles), std::to_string(m_request.fileCount)});
        m_ports.ui.ask("TfrmCheckFile");
        m_abortRequested = true;
        afterDisc(false);
        return;
    }
    memo("Archive.stStartBurnProject");
    memo("Archive.stPrepareBurn", {std::to_string(m_currentDisc)});
    // The start point that refreshCounter's end estimate measures from.
    m_writingSince = m_ports.clock.now();
    nextDisc();
}

// The kept database takes the planning copy whole or not at all: a job whose record
// cannot be written ends before its first disc.
bool ArchiveJobMachine::recordJobRow() {
    // Size in MiB, rounded up: 0 bytes give 0, 1 byte gives 1, and 1048577 bytes give 2.
    const JobInfoRow row{jobId(),
                         m_request.jobName,
                         joinNote(m_request.noteLines),
                         m_request.deviceLabel,
                         std::string(discTypeInfo(m_request.discType).name),
                         m_request.copies,
                         m_discCount,
                         static_cast<std::int64_t>(m_request.fileCount),
                         static_cast<std::int64_t>((m_request.totalBytes + kMiB - 1) / kMiB),
                         m_startText};
    auto recorded = insertJobInfo(planningDatabase(), row);
    // The copy runs only after a successful insert, and either error takes the same failure path.
    // The copy is atomic, so the kept database holds the planning copy whole or not at all.
    if (recorded) {
        recorded = fs::copyFileAtomically(planningDatabase(), keptDatabase());
    }
    if (!recorded) {
        WriteLog("The job's database could not be kept: %s", recorded.error().message.c_str());
        keptDatabaseFailed(recorded.error().message);
        return false;
    }
    // From here on keptDatabaseIfWritten returns the kept path.
    m_keptWritten = true;
    return true;
}

// The planner ended: after its "End" that is normal; before it the job cannot go on.
void ArchiveJobMachine::plannerExited(const launch::ChildExit& exit) {
    // The exit is ignored after "End" or once the phase has moved on, so a normal exit never ends
    // a job.
    if (m_planningEnded || m_phase != Phase::Planning) {
        return;
    }
    // Gives texts such as "exit status 3" or "signal 9", as the exit reports them.
    const std::string how = exit.signaled ? "signal " + std::to_string(exit.exitCode)
                                          : "exit status " + std::to_string(exit.exitCode);
    WriteLog("tallyman ended before planning was done (%s).", how.c_str());
    memo("Archive.stPlannerEnded", {how});
    m_abortRequested = true;
    afterDisc(false);
}

std::filesystem::path ArchiveJobMachine::planningDatabase() const {
    return workFolder() / (jobId() + ".db");
}

// Returns a reference, so the empty fallback must be a static that outlives the call.
const std::filesystem::path& ArchiveJobMachine::workFolder() const {
    static const std::filesystem::path none;
    return m_jobFolder ? m_jobFolder->path() : none;
}

std::filesystem::path ArchiveJobMachine::keptDatabase() const {
    return m_request.databaseFolder / (jobId() + ".db");
}

// Without a text function, the key itself is shown.
std::string ArchiveJobMachine::text(std::string_view key) const {
    return m_ports.text ? m_ports.text(key) : std::string(key);
}

std::string ArchiveJobMachine::format(std::string_view key,
                                      const std::vector<std::string>& arguments) const {
    return fillPlaceholders(text(key), arguments);
}

void ArchiveJobMachine::memo(std::string_view key, const std::vector<std::string>& arguments) {
    memoText(format(key, arguments));
}

// Each memo line starts with a readable local timestamp and two spaces.
void ArchiveJobMachine::memoText(const std::string& line) {
    m_ports.ui.memo(readableTimeStamp(localTime(m_ports.clock.now())) + "  " + line);
}

void ArchiveJobMachine::status(std::string_view key) {
    m_ports.ui.status(text(key));
}

// The end time is shown only when estimatedJobEnd gives one and copies remain; otherwise only
// "finished of total" is shown.
void ArchiveJobMachine::refreshCounter() {
    const std::vector<std::string> counts{std::to_string(m_finished),
                                          std::to_string(copiesTotal())};
    const auto now = m_ports.clock.now();
    if (const auto end = estimatedJobEnd(m_writingSince, now, m_finished, copiesTotal());
        end && m_finished < copiesTotal()) {
        auto withEnd = counts;
        withEnd.push_back(readableTimeStamp(localTime(*end)));
        m_ports.view.showCounter(format("Archive.stBSOKCopiesEnd", withEnd));
        return;
    }
    m_ports.view.showCounter(format("Archive.stBSOKCopies", counts));
}

// An empty percent hides the progress bar, and an empty text hides the time-left label.
void ArchiveJobMachine::hideGauge() {
    m_ports.ui.progress(std::nullopt);
    m_ports.view.showTimeLeft("");
    m_pass.stop();
}

// With no serial, prompts get no arguments and show their plain text.
std::vector<std::string> ArchiveJobMachine::serialArguments() const {
    if (m_discSerial.empty()) {
        return {};
    }
    return {m_discSerial};
}

// The job id, a dash and the current disc number passed through threeDigits.
std::string ArchiveJobMachine::discTitle() const {
    return jobId() + "-" + threeDigits(m_currentDisc);
}

// An empty drive when the request has no device.
const std::string& ArchiveJobMachine::drive() const {
    static const std::string none;
    return m_request.device ? m_request.device->drive : none;
}

}  // namespace lodestack::corvath
