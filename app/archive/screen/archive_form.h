#pragma once
// TfrmArchive: the operator picks files and folders from the machine's tree, sees
// how many files, megabytes and discs they make, chooses the device, the disc type
// and the job settings, and starts the job.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/archive/job/archive_job.h"
#include "app/archive/screen/archive_settings.h"
#include "app/archive/screen/job_settings.h"
#include "app/archive/screen/select_disc_dialog.h"
#include "app/archive/screen/source_counter.h"
#include "app/archive/screen/source_list.h"
#include "app/core/language/language.h"
#include "app/devices/device_screen.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace lodestack::corvath {

class BurnSettingDialog;
class BurnWorkResultDialog;
class CalculatingDialog;
class FolderTree;
class PromptDialog;
class WarnFileSplitDialog;

struct ArchiveFormContext {
    const Language& language;
    const SettingsFile& settingsFile;  // [Archive] Device and DiscType
    ArchiveSettings& settings;         // the settings screen's in-memory copy
    std::string homeFolder;            // the tree's second top node
};

class ArchiveForm : public QWidget, public DiscTypeHost, public DeviceScreen {
    Q_OBJECT
public:
    explicit ArchiveForm(ArchiveFormContext context, QWidget* parent = nullptr);
    ~ArchiveForm() override;

    // Wired by the program: the job driver's window shown modally for a job, and
    // the device selection shown modally (nullopt when it is cancelled).
    using JobStarter = std::function<void(const ArchiveJobRequest&)>;
    void setJobStarter(JobStarter starter) { m_startJob = std::move(starter); }
    using DeviceChooser = std::function<std::optional<DeviceRecord>()>;
    void setDeviceChooser(DeviceChooser chooser) { m_chooseDevice = std::move(chooser); }

    // What the job driver reads.
    const std::string& jobName() const { return m_jobName; }
    JobSettings jobSettings() const;
    const std::vector<std::string>& sources() const { return m_sources.entries(); }
    std::uint64_t fileCount() const { return m_fileCount; }
    std::uint64_t totalBytes() const { return m_totalBytes; }
    std::uint64_t discCount() const { return m_discCount; }
    std::string chosenSpeed() const;
    ArchiveJobRequest jobRequest() const;
    // The request of the job started last, for its result window and report.
    const std::optional<ArchiveJobRequest>& lastJob() const { return m_lastJob; }

    // DeviceScreen: the device watch's hooks.
    std::string savedDeviceName() const override { return m_savedDeviceName; }
    std::string deviceLabel() const override;
    DeviceRecord selectedDevice() const override { return m_device; }
    void setSelectedDevice(DeviceRecord device) override;
    void clearSelectedDevice() override { setSelectedDevice(nullptr); }
    void refreshDeviceDisplay() override;

    // The settings screen's hooks (its Apply).
    void refillDiscTypes();
    void updateSizeDisplay();
    void recalculateOnShow() { m_recalculateOnShow = true; }

    BurnSettingDialog& burnSettingDialog() const { return *m_burnSetting; }
    SelectDiscDialog& selectDiscDialog() const { return *m_selectDisc; }
    CalculatingDialog& calculatingDialog() const { return *m_calculating; }

    // The operator's buttons, also for the program's tests.
    void addSelected();
    void removeSelected();
    void clearSources();
    void chooseDevice();
    void editJobSettings();
    void chooseDiscType();
    void startJob();

protected:
    void showEvent(QShowEvent* event) override;

    // DiscTypeHost: the disc type dialog's calls.
    bool hasSources() const override { return !m_sources.empty(); }
    void discTypeChanged() override { updateSizeDisplay(); }
    void setDiscTypeLabel(const std::string& label) override;
    void recountForNewDisc() override { recountAll(); }

private:
    void build();
    QWidget* buildSourceArea();
    void loadTexts();
    std::optional<SelectionCount> calculate(const std::vector<std::string>& paths,
                                            bool cancelAllowed);
    void takeOutOfList(const SelectionCount& counted);
    void subtractTotals(const CountTotals& totals);
    void recountAll();
    void turnSplittingOn();
    void showSourceList();
    void refreshButtons();
    bool isHiddenInTree(const std::string& path) const;

    ArchiveFormContext m_context;
    JobStarter m_startJob;
    DeviceChooser m_chooseDevice;
    std::string m_jobName{kDefaultJobName};
    SourceList m_sources;
    // What each entry held when it was added: an entry swallowed by a folder added
    // later gives its share back, so no file is counted twice.
    std::map<std::string, CountTotals, std::less<>> m_entryTotals;
    std::uint64_t m_fileCount = 0;
    std::uint64_t m_totalBytes = 0;
    std::uint64_t m_discCount = 0;
    bool m_recalculateOnShow = false;
    DeviceRecord m_device;
    std::string m_savedDeviceName;
    std::set<std::string, std::less<>> m_opticalMounts;
    std::optional<ArchiveJobRequest> m_lastJob;

    QLabel* m_projectName = nullptr;
    QPushButton* m_startButton = nullptr;
    QLabel* m_deviceLabel = nullptr;
    QLabel* m_discType = nullptr;
    FolderTree* m_tree = nullptr;
    QListWidget* m_list = nullptr;
    QToolButton* m_add = nullptr;
    QToolButton* m_remove = nullptr;
    QToolButton* m_clear = nullptr;
    QProgressBar* m_fill = nullptr;
    QLabel* m_fileSize = nullptr;
    QLabel* m_calcFileSize = nullptr;

    std::unique_ptr<CalculatingDialog> m_calculating;
    std::unique_ptr<BurnSettingDialog> m_burnSetting;
    std::unique_ptr<SelectDiscDialog> m_selectDisc;
    std::unique_ptr<PromptDialog> m_warnFileOver;
    std::unique_ptr<PromptDialog> m_clearSelectFile;
    std::unique_ptr<WarnFileSplitDialog> m_warnFileSplit;
};

}  // namespace lodestack::corvath
