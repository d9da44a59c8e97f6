#pragma once
// The restore job driver: walks the operator's discs one at a time through
// insert (by hand or by the autoloader), check, copy and removal, and collects
// what went wrong for the result. It moves only on the reports of unspool and
// traybot, the operator's answers, media arrival, tool exits and its timers.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/jobs/job_clock.h"
#include "app/core/jobs/traybot_conversation.h"
#include "app/core/tools/report_router.h"
#include "app/core/tools/tool_launcher.h"
#include "app/devices/device_info.h"
#include "app/restore/job/restore_ports.h"
#include "app/restore/job/restore_records.h"
#include "app/restore/job/restore_report.h"
#include "platform/drives/drive_ops.h"
#include "platform/fs/job_folder.h"

namespace lodestack::corvath {

struct RestorePorts {
    RestoreUi& ui;
    ToolLauncher& launcher;
    JobClock& clock;
    drives::DriveOps& drives;
    RestoreHost& host;
    DiscListWindow& discList;
    RetryRunner& retry;
    TextLookup text;
    std::function<void(const std::string&)> log;
};

class RestoreJob : private TraybotListener {
public:
    explicit RestoreJob(RestorePorts ports);
    ~RestoreJob() override;
    RestoreJob(const RestoreJob&) = delete;
    RestoreJob& operator=(const RestoreJob&) = delete;

    // Starts a job with the screen's options on its device; false when the job
    // did not start (the operator declined the first prompt, no description file).
    bool start(const RestoreJobOptions& options, const TDeviceInfo& device);
    // What unspool reads the disc in the drive from ("--target"), for a device whose
    // medium differs from disc to disc, such as a folder of image files; without
    // one, the device's drive.
    void setDiscSource(std::function<std::string()> source) { m_discSource = std::move(source); }

    // The screen's end button; true when the operator confirmed.
    bool requestAbort();

    // Every copy-data message of the main window; always answered 1.
    std::int64_t receive(const bus::Message& message);

    // The result window was closed.
    void finish();

    bool running() const { return m_running; }
    bool robotInUse() const { return m_robotInUse; }
    bool abortRequested() const { return m_abortRequested; }
    const RestoreSummary& summary() const { return m_summary; }
    const AutoloaderCommands& commands() const { return m_commands; }

private:
    bool claimWorkFolder();
    enum class Prompt {
        DetectIndexInsert,
        DetectIndexFound,
        IndexInsertDisc,
        IndexNoReadDisc,
        IndexNoIndex,
        IndexCopyError,
        IndexPutDisc,
        PutDisc,
        InsertOtherDisc,
    };
    struct UnspoolRun {
        std::uint64_t id = 0;
        bool finalReportSeen = true;
        bool labelled = false;    // the disc's label came: the disc title is this disc's
        std::string failedCheck;  // an "Error" that ends the run but not the disc
    };

    // TraybotListener
    void traybotStatus(const AutoloaderReport& report) override;
    void traybotWaiting(const std::string& status) override;
    void traybotFailed(const std::string& reason) override;

    bool indexMode() const { return m_summary.options.mode == RestoreMode::OldPath; }
    bool autoloader() const { return m_device.isAutoloader; }
    void resetJob(const RestoreJobOptions& options, const TDeviceInfo& device);
    void memo(std::string_view key, const std::vector<std::string>& arguments = {});
    void memoText(const std::string& text);
    void log(const std::string& line);

    // Discs
    void nextDisc();
    void runUnspool();
    void copyRun();
    void unspoolEnded(std::uint64_t runId, const launch::ChildExit& exit);
    // A disc that could not be restored at all: the summary line and the cause shown,
    // the disc counted (but for an empty drive) and listed with its cause, then disposed of.
    void failDisc(DiscOutcome outcome, const std::string& summary, const std::string& cause);
    void endOfDisc();
    void disposeOfDisc(DiscOutcome outcome);
    void afterDisc(DiscOutcome outcome);
    bool jobComplete() const;
    void finishJob();
    std::optional<Prompt> nextDiscPrompt(DiscOutcome outcome);
    bool askPrompt(Prompt prompt);
    bool confirmEnd();
    void onDiscArrival(const std::string& deviceId);

    // Trays and the autoloader
    void openTray();
    void closeTray();
    void sendCommand(TraybotCommandKind kind, std::string_view action);
    void onDone();
    void actOnPrimary();
    void onNoDisc();
    void onAutoloaderError(bool primaryFailed);

    // Reports of unspool
    void onToolReport(const ToolReport& report);
    void onLabel(const ToolReport& report);
    void onDatabase(const ToolReport& report);
    void onVerified(const ToolReport& report);
    void onDisc(const ToolReport& report);
    void onChkEnd(const ToolReport& report);
    void onCheckEnd();
    void onError(const std::string& value, const std::string& cause);
    void onCopyErrorCause(const std::string& cause);
    void onDiskFull();
    void retryCopyErrors(const std::function<bool(const TCopyErrorInfo&)>& belongs);
    bool retryOne(const TCopyErrorInfo& record);
    void sendDiscStatus(bool withErrors);

    RestorePorts m_ports;
    std::function<std::string()> m_discSource;
    AutoloaderCommands m_commands;
    TraybotConversation m_traybot;
    TDeviceInfo m_device;  // the job's own copy: the watch may drop the device meanwhile
    RestoreSummary m_summary;
    std::optional<fs::JobFolder> m_jobFolder;  // the description and segments, Temp/<id>/

    bool m_running = false;
    bool m_robotInUse = false;
    bool m_abortRequested = false;
    bool m_checkFirst = false;
    bool m_announceDisc = true;
    bool m_discHasErrors = false;
    bool m_trayFailureLogged = false;
    std::string m_discTitle;
    std::int32_t m_discFileCount = 0;
    std::int64_t m_discSize = 0;
    std::int32_t m_jobDiscCount = 0;
    std::string m_jobName;
    std::string m_jobDate;
    std::string m_reportedRestorePath;
    int m_promptId = 0;
    std::array<bool, 10> m_okPressed{};  // by prompt id
    bool m_promptOpen = false;
    bool m_closedByArrival = false;
    int m_noDiscRetries = 0;
    UnspoolRun m_unspool;
    std::vector<JobClock::TimerId> m_timers;
};

}  // namespace lodestack::corvath
