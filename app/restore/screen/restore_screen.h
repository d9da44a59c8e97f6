#pragma once
// TfrmRestore: the restore screen. The operator chooses the device, the mode, the
// destination and what happens to files that exist, starts a job and follows it
// in the status memo. The screen shows and asks for the restore job driver; the
// driver decides.

#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/core/jobs/job_clock.h"
#include "app/core/language/language.h"
#include "app/core/settings/settings.h"
#include "app/devices/device_screen.h"
#include "app/restore/job/restore_job.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace lodestack::corvath {

class MainForm;
class PromptDialog;
class TfrmRestoreRunResult;

struct RestoreScreenContext {
    std::filesystem::path programFolder;
    const Language& language;
    const SettingsFile& settings;
    ToolLauncher& launcher;
    drives::DriveOps& drives;
    MainForm& mainForm;
    // The device selection window; nullopt when the operator cancelled.
    std::function<std::optional<DeviceRecord>()> chooseDevice;
};

class TfrmRestore : public QWidget, public DeviceScreen, private RestoreUi, private RestoreHost {
    Q_OBJECT
public:
    explicit TfrmRestore(RestoreScreenContext context, QWidget* parent = nullptr);
    ~TfrmRestore() override;

    // What the main window asks of the screen.
    bool jobRunning() const { return m_job->running(); }
    std::int64_t copyData(const bus::Message& message) { return m_job->receive(message); }
    void saveOptions();

    // DeviceScreen
    std::string savedDeviceName() const override { return m_savedDeviceName; }
    std::string deviceLabel() const override;
    DeviceRecord selectedDevice() const override { return m_device; }
    void setSelectedDevice(DeviceRecord device) override;
    void clearSelectedDevice() override;
    void refreshDeviceDisplay() override;

    // Tests replace the folder browser.
    void setFolderChooser(std::function<QString()> chooser) { m_chooseFolder = std::move(chooser); }
    RestoreJob& job() { return *m_job; }
    TfrmRestoreRunResult& resultWindow() { return *m_result; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // RestoreUi
    DialogAnswer ask(std::string_view dialogName,
                     const std::vector<std::string>& textArguments) override;
    void memo(const std::string& line) override;
    void status(const std::string&) override {}
    void progress(std::optional<int>) override {}
    void acceptOpenPrompt() override;
    // RestoreHost
    bus::Handle windowHandle() const override;
    std::string windowCaption() const override;
    void showResultLater() override;
    void setMediaArrivalCallback(MediaArrivalCallback callback) override;
    void clearMediaArrivalCallback() override;
    void jobStateChanged(bool running) override;

    void buildControls();
    void readOptions();
    void loadTexts();
    void showStartText(bool running);
    void applyModeRules();
    void onStartButton();
    void startJob();
    void onSelectDevice();
    void onChangeFolder();
    void onOverWrite();
    void selectFileSetting(QRadioButton* button);
    void showResult();
    PromptDialog& prompt(std::string_view name);

    RestoreScreenContext m_context;
    QtJobClock m_clock;
    std::unique_ptr<DiscListWindow> m_discList;
    std::unique_ptr<RetryRunner> m_retry;
    std::unique_ptr<RestoreJob> m_job;
    TfrmRestoreRunResult* m_result = nullptr;
    std::map<std::string, PromptDialog*, std::less<>> m_prompts;
    PromptDialog* m_openPrompt = nullptr;
    std::function<QString()> m_chooseFolder;

    DeviceRecord m_device;
    std::string m_savedDeviceName;
    QRadioButton* m_lastFileSetting = nullptr;
    bool m_suppressWarning = true;

    QLabel* m_deviceLabel = nullptr;
    QPushButton* m_selectDevice = nullptr;
    QPushButton* m_start = nullptr;
    QRadioButton* m_oldPath = nullptr;
    QRadioButton* m_specialPath = nullptr;
    QLineEdit* m_destination = nullptr;
    QPushButton* m_change = nullptr;
    QCheckBox* m_discTitle = nullptr;
    QRadioButton* m_overWrite = nullptr;
    QRadioButton* m_newName = nullptr;
    QRadioButton* m_noCopy = nullptr;
    QPlainTextEdit* m_record = nullptr;
};

// The destination lies on a place of this system: an absolute path whose first
// component is an existing folder (as a drive letter names a drive).
bool destinationPlaceExists(const std::string& destination);

}  // namespace lodestack::corvath
