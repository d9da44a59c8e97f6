#pragma once
// The archive screen as the program puts it together: the screen on the settings
// screen's in-memory copy, the device selection and its watch, the job driver's
// window for each job, and the result window with the e-mail notification, raised
// by the main window's deferred dialog.

#include <QWidget>
#include <memory>
#include <optional>

#include "app/archive/job/archive_job.h"
#include "app/archive/screen/archive_form.h"
#include "app/core/jobs/job_clock.h"
#include "platform/drives/drive_ops.h"

namespace lodestack::corvath {

class BurnWorkResultDialog;
class DeviceSelection;
class JobNotifier;
class MainForm;
class SettingsModel;
class ToolLauncher;

struct ArchiveScreenSetupContext {
    const Language& language;
    const SettingsFile& settingsFile;
    SettingsModel& settingsModel;
    MainForm& mainForm;
    ToolLauncher& launcher;
    DeviceSelection& devices;
    JobNotifier& notifier;
};

class ArchiveScreenSetup {
public:
    explicit ArchiveScreenSetup(ArchiveScreenSetupContext context);
    ~ArchiveScreenSetup();

    // The screen, for the main window, which takes it over.
    ArchiveForm* screen() const { return m_form; }

private:
    class ModelSettings;
    class ModelSerials;

    void runJob(const ArchiveJobRequest& request);
    void showResult();

    ArchiveScreenSetupContext m_context;
    std::unique_ptr<ModelSettings> m_settings;
    std::unique_ptr<ModelSerials> m_serials;
    std::unique_ptr<drives::DriveOps> m_drives;
    QtJobClock m_clock;
    ArchiveForm* m_form = nullptr;
    std::unique_ptr<BurnWorkResultDialog> m_result;
    std::optional<ArchiveJobRequest> m_request;
    std::optional<ArchiveOutcome> m_outcome;
    bool m_stoppedAtFileCheck = false;
};

}  // namespace lodestack::corvath
