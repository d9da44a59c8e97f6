/*
 * Puts the archive screen together. The form reads settings through ModelSettings, and its job
 * starter calls runJob, which runs a CheckedBurnStatus window for the request. That window's
 * outcome callback stores the outcome and asks the main window for the deferred result dialog,
 * whose action is showResult. showResult opens BurnWorkResultDialog with the stored request,
 * outcome and file-check flag. SettingsModel signals keep the form's disc types, size display,
 * speeds and recount in step with the settings screen.
 */
#include "app/archive/screen/archive_screen_setup.h"

#include <QDir>
#include <ctime>

#include "app/archive/job/burn_status_form.h"
#include "app/archive/screen/burn_work_result_dialog.h"
#include "app/catalogue/model/job_list.h"
#include "app/core/log/log_writer.h"
#include "app/core/mainwindow/deferred_dialog.h"
#include "app/core/mainwindow/main_form.h"
#include "app/devices/device_selection.h"
#include "app/settings/job_notification.h"
#include "app/settings/settings_model.h"

namespace lodestack::corvath {

// The settings screen's copy, with splitting turned on for this program run when
// the operator agreed to it: the settings screen shows it as an unapplied edit;
// Apply or a reload decides again.
class ArchiveScreenSetup::ModelSettings : public ArchiveSettings {
public:
    // A reload or a recount request drops the run-only splitting, so the model's own value decides
    // again.
    explicit ModelSettings(SettingsModel& model) : m_model(model) {
        QObject::connect(&model, &SettingsModel::loaded, [this] { m_splitForRun = false; });
        QObject::connect(&model, &SettingsModel::recountRequested,
                         [this] { m_splitForRun = false; });
    }

    // The view is rebuilt from the model on each call into a mutable member, so the returned
    // reference changes with the next call to current.
    const Settings& current() const override {
        m_view = m_model.current();
        // Splitting is on when the model has it or when the operator agreed to it during this run.
        m_view.burn.splitFunction = m_view.burn.splitFunction || m_splitForRun;
        return m_view;
    }

    void turnSplittingOn() override {
        m_splitForRun = true;
        m_model.turnSplittingOnForRun();
    }

    // A failed store is only logged; the form is not told.
    void setDiscType(DiscType type) override {
        if (auto set = m_model.setDiscType(type); !set) {
            WriteLog("Disc type could not be stored: %s", set.error().message.c_str());
        }
    }

private:
    SettingsModel& m_model;
    bool m_splitForRun = false;
    mutable Settings m_view;
};

namespace {

// The driver's window, watching for the file count check's dialog: a job that
// stopped there is shown as failed, not as ended by the operator.
class CheckedBurnStatus : public TfrmBurnStatus {
public:
    CheckedBurnStatus(BurnStatusContext context, bool& stoppedAtFileCheck, QWidget* parent)
        : TfrmBurnStatus(std::move(context), parent), m_stoppedAtFileCheck(stoppedAtFileCheck) {
        // The flag belongs to ArchiveScreenSetup and outlives each window, so it is cleared as
        // every job's window is made.
        m_stoppedAtFileCheck = false;
    }

    // Only records that the check's dialog came up; the dialog itself and its answer still come
    // from the base class unchanged.
    DialogAnswer ask(std::string_view dialogName,
                     const std::vector<std::string>& textArguments = {}) override {
        if (dialogName == "TfrmCheckFile") {
            m_stoppedAtFileCheck = true;
        }
        return TfrmBurnStatus::ask(dialogName, textArguments);
    }

private:
    bool& m_stoppedAtFileCheck;
};

}  // namespace

class ArchiveScreenSetup::ModelSerials : public DiscSerialSettings {
public:
    explicit ModelSerials(SettingsModel& model) : m_model(model) {}
    OtherSettings current() const override { return m_model.current().other; }
    void storeStartValue(std::int64_t value) override {
        if (auto stored = m_model.setStartValue(value); !stored) {
            WriteLog("Disc serial counter could not be stored: %s", stored.error().message.c_str());
        }
    }

private:
    SettingsModel& m_model;
};

ArchiveScreenSetup::ArchiveScreenSetup(ArchiveScreenSetupContext context)
    : m_context(context),
      m_settings(std::make_unique<ModelSettings>(context.settingsModel)),
      m_serials(std::make_unique<ModelSerials>(context.settingsModel)),
      m_drives(drives::makeDriveOps()) {
    // Made without a parent; screen() hands it to the main window.
    m_form = new ArchiveForm(
        {context.language, context.settingsFile, *m_settings, QDir::homePath().toStdString()});
    m_form->setDeviceChooser([this] { return m_context.devices.window().selectDevice(); });
    m_form->setJobStarter([this](const ArchiveJobRequest& request) { runJob(request); });
    context.devices.watch().attachScreen(*m_form);

    auto& model = context.settingsModel;
    QObject::connect(&model, &SettingsModel::capacitiesChanged, m_form,
                     [this] { m_form->refillDiscTypes(); });
    QObject::connect(&model, &SettingsModel::discSizeChanged, m_form,
                     [this] { m_form->updateSizeDisplay(); });
    QObject::connect(&model, &SettingsModel::currentSpeedChanged, m_form,
                     [this] { m_form->selectDiscDialog().rebuildSpeeds(); });
    // A recount only recalculates when the screen has sources listed.
    QObject::connect(&model, &SettingsModel::recountRequested, m_form, [this] {
        if (!m_form->sources().empty()) {
            m_form->recalculateOnShow();
        }
    });

    ResultWindowHooks hooks;
    hooks.markCatalogueOutOfDate = catalogue::markJobListOutOfDate;
    // The notice takes the job's name, time stamp, abort flag and report text, with the end time
    // converted to local broken-down time by localtime_r.
    hooks.notify = [this](const ArchiveResult& result, const std::string& report) {
        JobEndNotice notice;
        notice.jobName = result.outcome.jobName;
        notice.jobTimeStamp = result.outcome.jobTimeStamp;
        localtime_r(&result.outcome.endTime, &notice.endTime);
        notice.abortRequested = result.outcome.abortRequested;
        notice.report = report;
        m_context.notifier.notifyJobEnd(notice);
    };
    m_result = std::make_unique<BurnWorkResultDialog>(context.language, std::move(hooks), m_form);
    // The result window is opened through the main window's deferred dialog rather than from the
    // job callback itself.
    context.mainForm.deferredDialogs().setAction(kDeferredArchiveResult, [this] { showResult(); });
}

ArchiveScreenSetup::~ArchiveScreenSetup() = default;

void ArchiveScreenSetup::runJob(const ArchiveJobRequest& request) {
    // Clearing the old outcome means showResult does nothing when this job ends without reporting
    // one.
    m_request = request;
    m_outcome.reset();
    MainForm& main = m_context.mainForm;
    // The window lives on the stack for this call only; its hooks set and clear the main window's
    // media arrival callback and receive the outcome.
    CheckedBurnStatus status(
        {m_context.language, m_context.launcher, m_clock, *m_drives, *m_serials,
         [&main](MediaArrivalCallback callback) {
             main.setMediaArrivalCallback(std::move(callback));
         },
         [&main] { main.clearMediaArrivalCallback(); },
         [this, &main](const ArchiveOutcome& outcome) {
             m_outcome = outcome;
             main.requestDeferredDialog(kDeferredArchiveResult);
         }},
        m_stoppedAtFileCheck, m_form);
    status.run(request);
}

void ArchiveScreenSetup::showResult() {
    // Both a request and an outcome are needed before anything is shown.
    if (!m_request || !m_outcome) {
        return;
    }
    // The e-mail setting is read from the model when the window opens, not when the job started.
    m_result->showResult(*m_request, *m_outcome, m_stoppedAtFileCheck,
                         m_context.settingsModel.current().system.finishEMailNotify);
}

}  // namespace lodestack::corvath
