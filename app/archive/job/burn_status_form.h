#pragma once
// TfrmBurnStatus: the archive job's modal window. It only shows and asks: the job
// (ArchiveJob) decides. It receives the tools' reports at its endpoint, named by
// its caption, and hands them to the job.

#include <functional>
#include <map>
#include <string>

#include "app/archive/job/archive_job.h"
#include "app/archive/job/burn_status_view.h"
#include "app/core/dialogs/driver_window.h"
#include "app/core/dialogs/job_ui.h"
#include "app/core/language/language.h"
#include "app/core/mainwindow/media_arrival.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace lodestack::corvath {

class PromptDialog;

struct BurnStatusContext {
    const Language& language;
    ToolLauncher& launcher;
    JobClock& clock;
    drives::DriveOps& drives;
    DiscSerialSettings& serials;
    // The main window's media-arrival callback, held while the insert prompt is open.
    std::function<void(MediaArrivalCallback)> setMediaArrival;
    std::function<void()> clearMediaArrival;
    // The job has ended, before the window closes: the screen raises the result window.
    std::function<void(const ArchiveOutcome&)> finished;
};

class TfrmBurnStatus : public DriverWindow, public JobUi, public BurnStatusView {
    Q_OBJECT
public:
    explicit TfrmBurnStatus(BurnStatusContext context, QWidget* parent = nullptr);
    ~TfrmBurnStatus() override;

    // Shows the window modally and runs the job in it; returns when the job has ended.
    ArchiveOutcome run(ArchiveJobRequest request);

    ArchiveJob& job() { return m_job; }

    // JobUi
    DialogAnswer ask(std::string_view dialogName,
                     const std::vector<std::string>& textArguments = {}) override;
    void memo(const std::string& line) override;
    void status(const std::string& text) override;
    void progress(std::optional<int> percent) override;

    // BurnStatusView
    void clearMemo() override;
    void showJobInfo(const std::string& jobTitle, const std::string& discType,
                     const std::string& startTime) override;
    void showCounter(const std::string& text) override;
    void showTimeLeft(const std::string& text) override;
    void enableEndButton(bool enabled) override;
    void closeDialog(std::string_view dialogName, DialogAnswer answer) override;
    void watchMediaArrival(bool on) override;

protected:
    void onAutoloaderReport(const AutoloaderReport& report) override;
    void onToolReport(const ToolReport& report) override;

private:
    void buildControls();
    void loadTexts();
    void jobEnded(const ArchiveOutcome& outcome);

    BurnStatusContext m_context;
    ArchiveJob m_job;
    QGroupBox* m_info = nullptr;         // gbBSInfo
    QGroupBox* m_record = nullptr;       // gbBSRecord
    QLabel* m_jobTitle = nullptr;        // stBSJobTitle
    QLabel* m_startTime = nullptr;       // stBSStartTime
    QLabel* m_discType = nullptr;        // stBSDiscType
    QLabel* m_counter = nullptr;         // stBSOKCopies
    QLabel* m_status = nullptr;          // stBSStatus
    QLabel* m_timeLeft = nullptr;        // stBSTimeLeft
    QProgressBar* m_gauge = nullptr;     // pbBurnPercent
    QPlainTextEdit* m_memo = nullptr;    // meBSRecord
    QPushButton* m_endButton = nullptr;  // btnBSEndWork
    std::map<std::string, PromptDialog*, std::less<>> m_openPrompts;
};

}  // namespace lodestack::corvath
