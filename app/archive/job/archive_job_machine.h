#pragma once
// The archive job's state machine behind ArchiveJob. Its step functions follow the
// job's steps: job start and planning, next disc, writing, disposing of a disc,
// after a disc, finishing; the autoloader's answers come through the conversation.

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/archive/job/archive_job.h"
#include "app/archive/job/copy_hashes.h"
#include "app/archive/job/pass_clock.h"
#include "app/archive/job/source_holder.h"
#include "app/core/jobs/traybot_actions.h"
#include "app/core/jobs/traybot_conversation.h"
#include "platform/fs/job_folder.h"

namespace lodestack::corvath {

class ArchiveJobMachine : private TraybotListener {
public:
    explicit ArchiveJobMachine(ArchiveJobPorts ports);
    ~ArchiveJobMachine() override;

    void start(ArchiveJobRequest request, JobWindow window);
    void setWriterTarget(WriterTarget target) { m_writerTarget = std::move(target); }
    void toolReport(const ToolReport& report);
    void autoloaderReport(const AutoloaderReport& report) { m_traybot.receive(report); }
    void mediaArrived(const std::string& deviceId);
    void endButtonClicked();

    bool running() const { return m_phase != Phase::Idle && m_phase != Phase::Closed; }
    const ArchiveOutcome& outcome() const { return m_outcome; }
    // This job's kept database once the planning copy is in it; empty before.
    std::filesystem::path keptDatabaseIfWritten() const {
        return m_keptWritten ? keptDatabase() : std::filesystem::path();
    }

private:
    // Where the job stands; the flags and the commands sent say the rest.
    enum class Phase {
        Idle,
        Planning,
        Claiming,      // "use" sent
        Loading,       // "load" sent
        AwaitingDisc,  // the manual insert prompt is open
        Writing,       // kilnwrite runs
        Disposing,     // "unload" or "reject" sent
        Recovering,    // a secondary command sent
        Releasing,     // "release" sent
        Closed,
    };

    // Job start and planning
    bool settingsInRange();
    bool claimJob();
    void keptDatabaseFailed(const std::string& reason);
    bool writeJobDescription();
    void startPlanner();
    void plannerReport(const ToolReport& report);
    void countPlannedFile(const std::string& path);
    void plannerRefused(const ToolReport& report);
    void planningEnded();
    bool recordJobRow();
    void plannerExited(const launch::ChildExit& exit);

    // Discs
    void nextDisc();
    void askForDiscByHand();
    void writeDisc();
    Result<std::string> writerTarget() const;
    void endWithoutWriter(std::uint64_t attempt, const std::string& logLine,
                          const std::string& memoLine);
    void writerReport(const ToolReport& report);
    void writerStarted(const ToolReport& report);
    void writerProgress(const ToolReport& report);
    void writerSucceeded();
    std::optional<std::string> fileChangedSinceFirstCopy();
    void copiesDiffer(const std::string& file);
    void writerFailed(const ToolReport& report);
    void writerCause(const std::string& cause);
    void writerExited(std::uint64_t attempt, const launch::ChildExit& exit);
    void dispose(bool good);
    void afterDisc(bool success);
    void advanceSerialCounter();

    // Autoloader
    void traybotStatus(const AutoloaderReport& report) override;
    void traybotWaiting(const std::string& status) override;
    void traybotFailed(const std::string& reason) override;
    void primaryDone();
    void blankLoadedAfterEnd();
    void noDiscInBin();
    void autoloaderFailed();
    void sendPrimary(std::string_view action);
    void sendSecondary(std::string_view action);
    bool primaryIs(std::string_view action) const;

    // The end
    void endByOperator();
    void finishing(bool allWritten);
    bool recordResult(bool allWritten);
    void logJobEnd();
    void deleteJobFiles();
    void keepOrDeleteRecorderLog();
    void close();

    // Showing
    std::string text(std::string_view key) const;
    std::string format(std::string_view key, const std::vector<std::string>& arguments) const;
    void memo(std::string_view key, const std::vector<std::string>& arguments = {});
    void memoText(const std::string& text);
    void status(std::string_view key);
    void refreshCounter();
    void hideGauge();
    std::vector<std::string> serialArguments() const;

    bool isAutoloader() const { return m_request.device && m_request.device->isAutoloader; }
    const std::string& drive() const;
    const std::string& jobId() const { return m_jobId; }
    const std::filesystem::path& workFolder() const;  // Temp/<job id>/
    std::string discTitle() const;
    std::filesystem::path planningDatabase() const;
    std::filesystem::path keptDatabase() const;
    int copiesTotal() const { return m_request.copies * m_discCount; }

    ArchiveJobPorts m_ports;
    WriterTarget m_writerTarget;
    TraybotConversation m_traybot;
    ArchiveJobRequest m_request;
    JobWindow m_window;
    Phase m_phase = Phase::Idle;

    // The job's counters, flags and lists
    std::string m_stamp;
    std::string m_jobId;                       // the stamp, the name, "-2"... when taken
    std::optional<fs::JobFolder> m_jobFolder;  // held from start to finishing
    std::string m_startText;
    std::time_t m_startTime = 0;
    int m_discCount = 0;
    int m_currentDisc = 0;
    int m_currentCopy = 0;
    int m_finished = 0;
    int m_failed = 0;
    std::uint64_t m_plannedFiles = 0;
    int m_noDiscRetries = 0;
    bool m_robotInUse = false;
    bool m_writeError = false;
    bool m_abortRequested = false;
    bool m_keptWritten = false;           // the planning copy is the kept database
    bool m_recordFailed = false;          // the kept database misses what the job did
    std::vector<std::string> m_jobFiles;  // [0] job description, [n] disc list of disc n
    std::vector<std::string> m_segments;
    std::unordered_set<std::string> m_numberedSegments;
    std::optional<SourceHolder> m_sources;
    std::string m_discSerial;              // computed at Next disc
    std::string m_hashesFile;              // the running writer's "Hashes", if any
    std::vector<std::string> m_hashFiles;  // every one reported, deleted at the end
    CopyHashes m_copyHashes;

    // Bookkeeping for the waits a job must never hang in
    bool m_planningEnded = false;
    bool m_planRefused = false;  // the planner reported what it could not plan
    bool m_promptOpen = false;   // the manual insert prompt
    bool m_promptClosedByMedia = false;
    bool m_disposingGood = false;
    std::uint64_t m_writerAttempt = 0;     // tells a finished writer's late exit notice apart
    bool m_writerAnswered = false;         // the current writer sent "OK" or "Error"
    JobClock::TimerId m_initialTimer = 0;  // "initial" waits 250 ms after Retry
    PassClock m_pass;                      // time left of a write or verify pass
    JobClock::TimePoint m_writingSince{};
    ArchiveOutcome m_outcome;
};

}  // namespace lodestack::corvath
