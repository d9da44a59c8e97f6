#pragma once
// ArchiveJob: one archive job from the start button to the result window. It plans
// the discs with tallyman, has every copy of every disc loaded (by hand or by the
// autoloader through traybot), written and verified by kilnwrite, records the discs
// in the kept index database and ends with the job's result. It is a state machine
// moved by tool reports, dialog answers, media arrivals, the tools' exit notices and
// its timers; it shows and asks only through its view and starts programs only
// through the ToolLauncher, so it runs without a screen or a drive.
//
// The archive screen fills an ArchiveJobRequest and shows TfrmBurnStatus with it;
// when the job has ended, the status window hands the ArchiveOutcome to the screen
// (which raises the result window) and closes.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/archive/job/burn_status_view.h"
#include "app/core/dialogs/job_ui.h"
#include "app/core/jobs/job_clock.h"
#include "app/core/settings/settings.h"
#include "app/core/tools/report_router.h"
#include "app/core/tools/tool_launcher.h"
#include "app/devices/device_info.h"
#include "platform/bus/bus.h"

namespace lodestack::drives {
class DriveOps;
}

namespace lodestack::corvath {

// What the archive screen hands the driver when its start button is pressed.
struct ArchiveJobRequest {
    std::string jobName;               // stProjectName, at most 13 characters
    std::vector<std::string> sources;  // the source list in list order, full paths
    DeviceRecord device;               // the selected autoloader or drive
    std::string deviceLabel;           // the archive screen's device text (JobInfo DeviceName)
    DiscType discType = DiscType::DVD;
    std::string speed = "MAX";      // the speed item as shown ("16X", "MAX")
    std::int64_t discSizeMb = 0;    // the disc type's capacity on the settings screen
    bool splitFunction = false;     // [Burn] SplitFunction
    std::int64_t fileLessMb = 10;   // [Burn] FileLess
    std::int64_t discSpaceMb = 10;  // [Burn] DiscSpace
    bool checksums = true;          // [Burn] Checksums: a SHA-256 of every file
    int copies = 1;
    bool verify = false;
    bool writeIndex = true;  // cbWriteIndex: the index database on every disc
    std::vector<std::string> noteLines;
    std::uint64_t fileCount = 0;   // files counted by the archive screen
    std::uint64_t totalBytes = 0;  // their size
    int estimatedDiscs = 0;        // the archive screen's estimate
    std::filesystem::path temporaryFolder;
    std::filesystem::path databaseFolder;
    std::filesystem::path logFolder;  // <data folder>/Log: kilnwrite's recorder log
};

// The settings' part of a request, alike for the archive screen and the console: the
// speed and capacity of request.discType (set it first), splitting, checksums and the
// job's folders below the data folder's defaults.
void fillFromSettings(ArchiveJobRequest& request, const Settings& settings,
                      const std::filesystem::path& dataFolder);

// How the job ended, for the result window and its report.
struct ArchiveOutcome {
    std::string jobTimeStamp;  // "%4d%02d%02d%02d%02d%02d" of the start
    std::string jobName;
    std::string jobId;          // the time stamp, "-", the name; "-2"... when that was taken
    std::string startTimeText;  // "%4d-%02d-%02d %02d:%02d:%02d"
    std::time_t startTime = 0;
    std::time_t endTime = 0;
    int discCount = 0;  // discs of the plan
    int copies = 1;
    int finished = 0;  // discs written successfully, copies included
    int failed = 0;    // disc attempts that failed
    bool abortRequested = false;
    bool succeeded = false;              // Result "S": every copy of every disc written
    std::filesystem::path keptDatabase;  // <database folder>/<job id>.db; empty if none was kept

    std::int64_t runSeconds() const { return static_cast<std::int64_t>(endTime - startTime); }
};

// The disc serial settings as the settings screen holds them now, and the counter's
// advance, shown there and stored with every [System], [Burn] and [Other] key as
// Apply stores them.
class DiscSerialSettings {
public:
    virtual ~DiscSerialSettings() = default;
    virtual OtherSettings current() const = 0;
    virtual void storeStartValue(std::int64_t value) = 0;
};

// The serial settings of the settings file itself, for a settings screen that has
// no edits of its own pending (and for the console front end).
class SettingsFileSerials : public DiscSerialSettings {
public:
    explicit SettingsFileSerials(const SettingsFile& file) : m_file(file) {}
    OtherSettings current() const override;
    void storeStartValue(std::int64_t value) override;

private:
    const SettingsFile& m_file;
};

// The window the tools report to.
struct JobWindow {
    std::string title;       // console tools find the window by it
    bus::Handle handle = 0;  // traybot answers to it
};

struct ArchiveJobPorts {
    JobUi& ui;
    BurnStatusView& view;
    ToolLauncher& launcher;
    JobClock& clock;
    drives::DriveOps& drives;
    DiscSerialSettings& serials;
    AutoloaderCommands& commands;  // the window's: reports are routed by them
    std::function<std::string(std::string_view key)> text;  // language lookup
    std::function<void(const ArchiveOutcome&)> finished;    // the job has ended
};

// Where the writer writes a copy of a disc (kilnwrite's "--target"), for a device
// whose medium differs from disc to disc, such as a folder of image files. An error
// ends the job with its text.
using WriterTarget = std::function<Result<std::string>(const std::string& discTitle, int copy)>;

class ArchiveJobMachine;

class ArchiveJob {
public:
    explicit ArchiveJob(ArchiveJobPorts ports);
    ~ArchiveJob();
    ArchiveJob(const ArchiveJob&) = delete;
    ArchiveJob& operator=(const ArchiveJob&) = delete;

    // Job start: writes the job description file and starts the planner.
    void start(ArchiveJobRequest request, JobWindow window);
    // Without one, every disc is written in the device's drive.
    void setWriterTarget(WriterTarget target);

    void toolReport(const ToolReport& report);
    void autoloaderReport(const AutoloaderReport& report);
    // A medium arrived in the drive with this device id.
    void mediaArrived(const std::string& deviceId);
    // btnBSEndWork was clicked: asks TfrmBurnEndWork and acts on its answer.
    void endButtonClicked();

    bool running() const;
    const ArchiveOutcome& outcome() const;
    // The job's kept database once written (empty before): what a front end that ends
    // at once records as failed.
    std::filesystem::path keptDatabase() const;

private:
    std::unique_ptr<ArchiveJobMachine> m_machine;
};

}  // namespace lodestack::corvath
