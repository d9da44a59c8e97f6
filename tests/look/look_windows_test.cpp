// The screens and windows of corvath and its sibling tools, each opened as the
// operator meets it, in every shipped language at the scale of this run: the main
// window with each of its four screens (and every page of their tabs), the archive
// screen's dialogs and the job's status and result windows, the device selection,
// the restore result, the job details, the disc check, the search tools and the disc list.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>

#include <atomic>
#include <memory>
#include <thread>

#include "app/archive/job/burn_status_form.h"
#include "app/archive/screen/archive_form.h"
#include "app/archive/screen/archive_prompts.h"
#include "app/archive/screen/burn_setting_dialog.h"
#include "app/archive/screen/burn_work_result_dialog.h"
#include "app/archive/screen/calculating_dialog.h"
#include "app/archive/screen/select_disc_dialog.h"
#include "app/catalogue/model/job_database.h"
#include "app/catalogue/tests/job_db_fixture.h"
#include "app/catalogue/ui/disc_check_dialog.h"
#include "app/catalogue/ui/part_content_form.h"
#include "app/catalogue/ui/query_form.h"
#include "app/catalogue/ui/sibling_launcher.h"
#include "app/core/jobs/job_clock.h"
#include "app/core/mainwindow/main_form.h"
#include "app/core/tests/qt_test_helpers.h"
#include "app/core/tests/support/fake_tool_launcher.h"
#include "app/devices/device_list.h"
#include "app/devices/select_device_form.h"
#include "app/restore/screen/restore_result_window.h"
#include "app/restore/screen/restore_screen.h"
#include "app/settings/mail_runner.h"
#include "app/settings/setting_form.h"
#include "app/settings/settings_model.h"
#include "platform/drives/drive_ops.h"
#include "siblings/platterscan/disc_list_form.h"
#include "siblings/quarry/window/quarry_window.h"
#include "tests/look/look_fixture.h"

namespace lodestack::look {
namespace {

using corvath::testing_support::onNextModal;

// The job database is the file named kJobId plus ".db" in the settings' database folder; SetUp
// writes it and the catalogue test reads it back.
constexpr const char* kJobId = "20240131235959-Tax papers 2024";

corvath::DeviceRecord device(bool autoloader, const char* robotId, const char* name,
                             const char* drive) {
    return std::make_shared<corvath::TDeviceInfo>(
        corvath::TDeviceInfo{autoloader, true, false, false, robotId, name, drive});
}

class LookOfWindows : public LookCheck {
protected:
    void SetUp() override {
        LookCheck::SetUp();
        std::filesystem::create_directories(m_home);
        m_settingsModel = std::make_unique<corvath::SettingsModel>(m_settings);
        // One job in the catalogue, so its list, details and searches show rows.
        const auto database = m_settings.databaseFolder() / (std::string(kJobId) + ".db");
        // Any file already at that path is removed first, so the database holds just the rows
        // written here.
        std::filesystem::remove(database);
        catalogue::testing::writeJobDatabase(
            database, catalogue::testing::JobRow{},
            {{"Documents/2024", "return.pdf", 1500, 1}, {"Documents", "receipts.zip", 42, 2}},
            {{"Tax papers 2024 (1)", "SN-0001"}, {"Tax papers 2024 (2)", "SN-0002"}});
        m_devices.append(device(false, "", "Desk Writer", "sim:desk"));
        // Appended last, this autoloader device is the one jobRequest takes through
        // snapshot().back().
        m_devices.append(device(true, "20240131235959", "Carrow DiscTower", "sim:unit-d1"));
    }

    // The request of a finished two-disc job, as its windows show it.
    corvath::ArchiveJobRequest jobRequest() const {
        corvath::ArchiveJobRequest request;
        request.jobName = "Tax papers";
        request.sources = {(m_home / "Documents").string()};
        request.device = m_devices.snapshot().back();
        request.deviceLabel = "Carrow DiscTower";
        request.copies = 2;
        request.fileCount = 1234;
        request.totalBytes = 6'000'000'000;
        request.estimatedDiscs = 2;
        request.discSizeMb = 4482;  // a DVD, as the settings give it
        request.temporaryFolder = m_settings.temporaryFolder();
        request.databaseFolder = m_settings.databaseFolder();
        return request;
    }

    corvath::ArchiveOutcome jobOutcome() const {
        corvath::ArchiveOutcome outcome;
        outcome.jobTimeStamp = "20240131235959";
        outcome.jobName = "Tax papers";
        outcome.jobId = "20240131235959-Tax papers";
        outcome.startTimeText = "2024-01-31 23:59:59";
        outcome.startTime = 1706741999;
        outcome.endTime = outcome.startTime + 3725;
        outcome.discCount = 2;
        outcome.copies = 2;
        outcome.finished = 3;
        outcome.failed = 1;
        return outcome;
    }

    // The main window as the program puts it together, with its four real screens.
    struct Corvath {
        // mail is default-built between the other two members, in declaration order, and the
        // settings screen made in openCorvath is handed this mail.
        Corvath(corvath::MainFormContext context, corvath::Settings settings)
            : archiveSettings(std::move(settings)), form(std::move(context)) {}
        corvath::PlainArchiveSettings archiveSettings;
        corvath::MailRunner mail;
        corvath::MainForm form;  // first to go: its screens use the two above
    };
    std::unique_ptr<Corvath> openCorvath() {
        auto made = std::make_unique<Corvath>(
            corvath::MainFormContext{m_program, m_data / "Log", m_language, m_signals, m_settings},
            m_settings.load());
        corvath::MainForm& form = made->form;
        auto* setting = new corvath::TfrmSetting(
            {*m_settingsModel, m_language, m_signals, made->mail, form.deferredDialogs(),
             [](int) {}, [] { return false; }, [] { return QString("secrets.ini"); }});
        auto* archive = new corvath::ArchiveForm(
            {m_language, m_settings, made->archiveSettings, m_home.string()});
        auto* restore =
            new corvath::TfrmRestore({m_program, m_language, m_settings, m_launcher, *m_drives,
                                      form, [] { return std::optional<corvath::DeviceRecord>(); }});
        auto* query = new catalogue::QueryForm(
            {m_program, m_language, [this] { return m_settings.databaseFolder(); }});
        // The four screens are handed to the form together, in this order, once each has been
        // built against this Corvath's members and the shared settings.
        form.setScreens({archive, restore, query, setting}, {});
        return made;
    }

    // Checks the modal window the action opens, then closes it.
    void expectModalLooksRight(const QString& name, const std::function<void()>& open) {
        // The handler is registered before open() is called, because it has to run while the
        // window that open() shows is up. Its reject() ends that window so open() can return.
        onNextModal([&](QDialog* shown) {
            expectEveryPageLooksRight(shown, name);
            shown->reject();
        });
        open();
    }

    std::filesystem::path m_home = m_data / "home";
    std::unique_ptr<corvath::SettingsModel> m_settingsModel;
    corvath::FakeToolLauncher m_launcher;
    std::unique_ptr<drives::DriveOps> m_drives = drives::makeVirtualDriveOps();
    corvath::DeviceList m_devices;
};

TEST_F(LookOfWindows, EveryScreenInTheMainWindow) {
    using corvath::Item;
    constexpr std::pair<Item, const char*> kScreens[] = {{Item::Archive, "TfrmArchive"},
                                                         {Item::Restore, "TfrmRestore"},
                                                         {Item::Query, "TfrmQuery"},
                                                         {Item::Setting, "TfrmSetting"}};
    for (const char* language : kLanguages) {
        useLanguage(language);
        // A fresh main window is built for each language, after useLanguage, so its screens are
        // made with that language selected.
        const auto corvath = openCorvath();
        auto& form = corvath->form;
        form.show();
        for (const auto& [item, name] : kScreens) {
            // The item is selected before the screen is looked up by object name, so the check
            // sees that screen on display. Passing it as within limits the tab pages to its own.
            ASSERT_TRUE(form.selectItem(item)) << name;
            QWidget* screen = form.findChild<QWidget*>(name);
            ASSERT_NE(screen, nullptr) << name;
            expectEveryPageLooksRight(&form, QString("TMainForm-") + name, screen);
        }
        form.hide();  // closing would ask the quit query
    }
}

TEST_F(LookOfWindows, TheArchiveScreensDialogs) {
    for (const char* language : kLanguages) {
        useLanguage(language);
        // The archive settings are loaded again for each language, and a new archive screen is
        // built on them.
        corvath::PlainArchiveSettings settings(m_settings.load());
        corvath::ArchiveForm archive({m_language, m_settings, settings, m_home.string()});

        std::string jobName = "Tax papers";
        expectModalLooksRight("TfrmBurnSetting",
                              [&] { archive.burnSettingDialog().edit(jobName); });
        // The list is filled before choose() opens the dialog, so the dialog is checked with rows
        // in it.
        archive.selectDiscDialog().fill();
        expectModalLooksRight("TfrmSelectDisc", [&] { archive.selectDiscDialog().choose(); });
        corvath::WarnFileSplitDialog split(m_language);
        expectModalLooksRight("TfrmWarnFileSplit", [&] { split.ask(); });

        // Counting goes on until the operator cancels.
        onNextModal([&](QDialog* shown) {
            expectLooksRight(shown, "TfrmCalculating");
            // The cancel click comes after the check, so the picture shows the dialog while it is
            // still counting.
            archive.calculatingDialog().cancelButton()->click();
        });
        archive.calculatingDialog().run(
            [](const std::atomic<bool>& cancelled) {
                // The worker returns only once cancelled is set, so this run ends through the
                // cancel click in the handler above.
                while (!cancelled) {
                    std::this_thread::yield();
                }
            },
            true, [] { return std::uint64_t{123456}; });
    }
}

TEST_F(LookOfWindows, TheArchiveJobsStatusAndResultWindows) {
    for (const char* language : kLanguages) {
        useLanguage(language);
        corvath::QtJobClock clock;
        corvath::SettingsFileSerials serials(m_settings);
        corvath::TfrmBurnStatus status(
            {m_language, m_launcher, clock, *m_drives, serials, {}, {}, {}});
        onNextModal([&](QDialog* shown) {
            // The fields are filled inside the handler, while the window is up, so it is checked
            // with job info, progress and time left all showing.
            status.showJobInfo("Tax papers", "DVD (4,482 MB)", "2024-01-31 23:59:59");
            status.progress(42);
            status.showTimeLeft("00:12:34");
            expectLooksRight(shown, "TfrmBurnStatus");
            // The planner ends without a plan: the job stops and the window closes.
            m_launcher.endCall(m_launcher.calls().size() - 1, 1);
        });
        status.run(jobRequest());

        corvath::BurnWorkResultDialog result(m_language, {});
        expectModalLooksRight("TfrmBurnWorkResult",
                              [&] { result.showResult(jobRequest(), jobOutcome(), false, false); });
    }
}

TEST_F(LookOfWindows, DeviceSelectionAndRestoreResult) {
    for (const char* language : kLanguages) {
        useLanguage(language);
        corvath::TfrmSelectDevice select(m_devices, *m_drives, m_launcher, m_language);
        expectModalLooksRight("TfrmSelectDevice", [&] { select.selectDevice(); });

        corvath::TfrmRestoreRunResult result(m_language);
        corvath::RestoreSummary summary;
        summary.startTime = 1706741999;
        summary.discsRestored = 2;
        summary.discsFailed = 1;
        summary.filesRestored = 1234;
        summary.bytesRestored = 6'000'000'000;
        summary.pendingDiscs = {"Tax papers 2024 (3)"};
        result.showSummary(summary);
        // The restore result is not opened as a modal here: it is shown, checked and hidden again.
        result.show();
        expectLooksRight(&result, "TfrmRestoreRunResult");
        result.hide();
    }
}

TEST_F(LookOfWindows, CatalogueDetailsSearchToolsAndDiscList) {
    const auto database = m_settings.databaseFolder() / (std::string(kJobId) + ".db");
    // The job written in SetUp is read back once, before the loop, and shown in every language.
    const auto job = catalogue::readJobDatabase(database);
    ASSERT_TRUE(job.has_value());
    for (const char* language : kLanguages) {
        useLanguage(language);
        catalogue::SiblingLauncher launcher(m_program);
        catalogue::PartContentForm details(m_language, launcher);
        expectModalLooksRight("TfrmPartContent", [&] { details.showJob(*job); });

        for (const auto mode : {quarry::QuarryMode::AllJobs, quarry::QuarryMode::OneJob}) {
            quarry::QuarryWindow search(mode, m_language,
                                        mode == quarry::QuarryMode::AllJobs
                                            ? m_settings.databaseFolder().string()
                                            : database.string());
            search.show();
            // The search runs before the check, so the window is measured with its result rows in
            // place.
            search.search();
            expectLooksRight(&search, search.objectName());
        }

        catalogue::DiscCheckDialog check(m_language, "sim:dvd1");
        check.setProgress(40);
        check.show();
        // The disc check is measured twice, while running and after its result, under different
        // picture names.
        expectLooksRight(&check, "TfrmCheckDisc-running");
        check.showResult({"TAX_2024_1", 1, {"Documents/2024/return.pdf"}, {}, ""});
        expectLooksRight(&check, "TfrmCheckDisc");
        check.hide();

        // The disc list's title is taken from the program folder before the window is shown and
        // checked.
        platterscan::DiscListForm discs(platterscan::discListTitle(m_program));
        discs.show();
        expectLooksRight(&discs, "TfrmDiscList");
    }
}

}  // namespace
}  // namespace lodestack::look
