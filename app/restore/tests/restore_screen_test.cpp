// The restore screen: options read from and written to the settings file, the
// overwrite warning, the start button's rules, the destination check and the
// result window's report.
#include "app/restore/screen/restore_screen.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <thread>

#include "app/core/language/text_loader.h"
#include "app/core/log/log_writer.h"
#include "app/core/mainwindow/main_form.h"
#include "app/core/tests/qt_test_helpers.h"
#include "app/core/tests/support/corvath_environment.h"
#include "app/core/tests/support/fake_tool_launcher.h"
#include "app/restore/screen/disc_list_link.h"
#include "app/restore/screen/restore_result_window.h"
#include "platform/bus/bus.h"
#include "platform/fs/folders.h"
#include "platform/ini/ini.h"
#include "platform/secrets/secrets.h"
#include "tests/support/files.h"

namespace lodestack::corvath {
namespace {

using test_support::readFile;
using test_support::writeFile;
using testing_support::onNextModal;

// Builds a main form over the test's program and data folders and creates the restore screen only
// on first use, so each test can write settings before the screen reads them.
class RestoreScreenTest : public ::testing::Test, protected testing_support::CorvathEnvironment {
protected:
    void SetUp() override {
        // Minimal language files: the English texts give "RestoreReport" for the saved file name
        // and Yes/No for dialogs.
        writeFile(m_program / "Language" / "Language.ini", "[System]\n0001=English\n");
        writeFile(m_program / "Language" / "English.ini",
                  "[English]\nRestore.stRestoreReport=RestoreReport\nYes=Yes\nNo=No\n");
        std::filesystem::create_directories(m_data / "Log");
        installLog(&m_log);
        m_form = std::make_unique<MainForm>(
            MainFormContext{m_program, m_data / "Log", m_language, m_signals, m_settings});
    }
    void TearDown() override {
        // The screen holds a reference to the main form, so it goes first; the log is uninstalled
        // only after both are gone.
        m_screen.reset();
        m_form.reset();
        installLog(nullptr);
    }

    void setting(const char* key, const char* value) {
        ASSERT_TRUE(ini::writeString(m_settings.file(), "Restore", key, value));
    }

    TfrmRestore& screen() {
        if (!m_screen) {
            // The device callback returns a copy of m_chosen each time it is called, so a test can
            // change the chosen device after the screen exists.
            m_screen = std::make_unique<TfrmRestore>(RestoreScreenContext{
                m_program, m_language, m_settings, m_launcher, *m_drives, *m_form,
                [this] { return std::optional<DeviceRecord>(m_chosen); }});
        }
        return *m_screen;
    }
    template <class Control>
    Control* find(const char* name) {
        // A missing control fails the test with its name, but nullptr is still returned to the
        // caller.
        auto* found = screen().findChild<Control*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    DeviceRecord drive() const {
        // A DeviceRecord on the virtual drive "sim:dvd1" that m_drives simulates.
        auto device = std::make_shared<TDeviceInfo>();
        device->drive = "sim:dvd1";
        device->name = "Virtual drive";
        return device;
    }

    std::unique_ptr<MainForm> m_form;
    FakeToolLauncher m_launcher;
    std::unique_ptr<drives::DriveOps> m_drives = drives::makeVirtualDriveOps();
    DeviceRecord m_chosen;
    std::unique_ptr<TfrmRestore> m_screen;
};

TEST_F(RestoreScreenTest, OptionsAreReadByTheirRulesAndWrittenBack) {
    struct Case {
        const char* fileSetting;
        const char* selected;
    };
    // The file-setting match is case-sensitive: "overwrite" and the empty value both fall back to
    // the new-name choice.
    for (const Case& c : {Case{"overwrite", "rbNewName"}, Case{"OverWrite", "rbOverWrite"},
                          Case{"NoCopyFile", "rbNoCopy"}, Case{"", "rbNewName"}}) {
        SCOPED_TRACE(c.fileSetting);
        // Dropping the screen makes the next find() build a new one, which reads the settings just
        // written.
        m_screen.reset();
        setting("FileSetting", c.fileSetting);
        // An empty CreateDiscFolder still leaves the disc-title box checked.
        setting("CreateDiscFolder", "");
        setting("RestoreMode", "SpecialPath");
        setting("RestorePath", "/srv/restore");
        EXPECT_TRUE(find<QRadioButton>(c.selected)->isChecked());
        EXPECT_TRUE(find<QCheckBox>("cbDiscTitle")->isChecked());
        EXPECT_TRUE(find<QRadioButton>("rbSpecialPath")->isChecked());
        EXPECT_EQ(find<QLineEdit>("edSpecialPath")->text(), "/srv/restore");
    }
    find<QRadioButton>("rbOldPath")->click();
    find<QCheckBox>("cbDiscTitle")->setChecked(false);
    // The last case left new-name selected, which is saved as ChangeNewFile. The path entered in
    // path mode is kept even though old-path mode is now chosen.
    screen().saveOptions();
    const auto saved = m_settings.loadRestoreOptions();
    EXPECT_EQ(saved.mode, RestoreMode::OldPath);
    EXPECT_FALSE(saved.createDiscFolder);
    EXPECT_EQ(saved.fileSetting, FileSetting::ChangeNewFile);
    EXPECT_EQ(saved.restorePath, "/srv/restore");
}

TEST_F(RestoreScreenTest, OverwriteNeedsConfirmationAndNoBringsThePreviousChoiceBack) {
    setting("FileSetting", "NoCopyFile");
    auto* overWrite = find<QRadioButton>("rbOverWrite");
    // onNextModal answers the confirmation that the overwrite click opens. "No" puts back the
    // choice made before the click.
    onNextModal([](QDialog* dialog) { dialog->findChild<QAbstractButton*>("btnWCNo")->click(); });
    overWrite->click();
    EXPECT_TRUE(find<QRadioButton>("rbNoCopy")->isChecked());

    onNextModal([](QDialog* dialog) { dialog->findChild<QAbstractButton*>("btnWCYes")->click(); });
    overWrite->click();
    EXPECT_TRUE(overWrite->isChecked());
    // Choosing another option and then overwrite again must ask again, because confirming once
    // does not last.
    find<QRadioButton>("rbNewName")->click();
    bool asked = false;
    onNextModal([&](QDialog* dialog) {
        asked = true;
        dialog->reject();
    });
    overWrite->click();
    // Gives the modal handler time to run before the flag is checked.
    QTest::qWait(50);
    EXPECT_TRUE(asked) << "each new choice of overwriting asks again";
}

TEST_F(RestoreScreenTest, StartButtonNeedsADeviceAndInPathModeADestination) {
    setting("RestoreMode", "SpecialPath");
    setting("RestorePath", "/srv/restore");
    auto* start = find<QPushButton>("btnStartRestore");
    EXPECT_FALSE(start->isEnabled());
    screen().setSelectedDevice(drive());
    EXPECT_TRUE(start->isEnabled());
    // After the path is cleared, refreshDeviceDisplay recomputes the button state: path mode
    // without a destination cannot start.
    find<QLineEdit>("edSpecialPath")->clear();
    screen().refreshDeviceDisplay();
    EXPECT_FALSE(start->isEnabled());
    // Old-path mode needs no destination, so the device alone enables start, and the folder-change
    // button is disabled.
    find<QRadioButton>("rbOldPath")->click();
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(find<QPushButton>("btnChange")->isEnabled());
    screen().clearSelectedDevice();
    EXPECT_FALSE(start->isEnabled());
}

TEST_F(RestoreScreenTest, DestinationOnAMissingPlaceStartsNoJob) {
    // Only the top folder of an absolute path must exist. Relative paths, a missing top folder and
    // the bare root are refused.
    EXPECT_TRUE(destinationPlaceExists("/tmp/anything/below"));
    EXPECT_TRUE(destinationPlaceExists("/tmp"));
    EXPECT_FALSE(destinationPlaceExists("relative/folder"));
    EXPECT_FALSE(destinationPlaceExists("/no-such-top-folder/x"));
    EXPECT_FALSE(destinationPlaceExists("/"));

    setting("RestoreMode", "SpecialPath");
    setting("RestorePath", "/no-such-top-folder/restore");
    screen().setSelectedDevice(drive());
    std::string shown;
    onNextModal([&](QDialog* dialog) {
        shown = dialog->objectName().toStdString();
        dialog->reject();
    });
    find<QPushButton>("btnStartRestore")->click();
    // The missing-place error dialog is shown instead of a job, and the launcher receives no call.
    EXPECT_EQ(shown, "TfrmErrPathNoExist");
    EXPECT_FALSE(screen().jobRunning());
    EXPECT_TRUE(m_launcher.calls().empty());
}

TEST_F(RestoreScreenTest, PathModeJobStartsAtOnceAndLocksTheOptions) {
    setting("RestoreMode", "SpecialPath");
    setting("RestorePath", (m_data / "out").c_str());
    screen().setSelectedDevice(drive());
    find<QPushButton>("btnStartRestore")->click();
    ASSERT_TRUE(screen().jobRunning());
    ASSERT_EQ(m_launcher.calls().size(), 1u);
    // A path-mode job launches the tool once, with --checkdisc among its parameters, and locks the
    // mode and device controls while start stays enabled.
    EXPECT_NE(m_launcher.calls()[0].parameters.find("--checkdisc"), std::string::npos);
    EXPECT_FALSE(find<QRadioButton>("rbOldPath")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("btnSelectDevice")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("btnStartRestore")->isEnabled());

    // The result window the main window shows for code 6 ends the job when closed.
    onNextModal([](QDialog* dialog) {
        EXPECT_EQ(dialog->objectName(), "TfrmRestoreRunResult");
        dialog->findChild<QAbstractButton*>("btnClose")->click();
    });
    // Storing the deferred restore-result code and running the deferred dialogs shows the result
    // window. Closing it ends the job, unlocks the options and empties the temporary folder.
    m_form->deferredDialogs().store(kDeferredRestoreResult);
    m_form->deferredDialogs().run();
    EXPECT_FALSE(screen().jobRunning());
    EXPECT_TRUE(find<QRadioButton>("rbOldPath")->isEnabled());
    EXPECT_TRUE(std::filesystem::is_empty(m_settings.temporaryFolder()))
        << "the job's folder, its description in it, went with the job";
}

TEST_F(RestoreScreenTest, ResultWindowListsProblemsAndSavesTheReport) {
    RestoreSummary summary;
    summary.options.mode = RestoreMode::SpecialPath;
    summary.options.destination = "/srv/restore";
    summary.missingTargetDisks.push_back({"T-001", "/gone/a.txt"});
    auto& window = screen().resultWindow();
    QString proposed;
    const auto file = m_data / "saved.txt";
    // The save dialog is replaced, so the test sees the proposed name and chooses where the report
    // is written.
    window.setSaveDialog([&](const QString& name) {
        proposed = name;
        return QString::fromStdString(file.string());
    });
    window.showSummary(summary);
    // One missing target disk gives exactly one row in the list.
    EXPECT_EQ(window.list()->topLevelItemCount(), 1);
    window.saveReport();
    EXPECT_TRUE(proposed.endsWith("-RestoreReport.txt"));
    EXPECT_NE(readFile(file).find("/gone/a.txt"), std::string::npos);
    EXPECT_TRUE(readFile(file).starts_with("\xEF\xBB\xBF"));
}

// The job never waits for the sibling: statuses sent before its window shows reach it
// when it does, in order; a program that cannot start is the only failure.
TEST(DiscListLink, StatusesSentBeforeTheWindowShowsReachItLater) {
    const auto folder = fs::dataFolder() / "siblings";
    writeFile(folder / "platterscan", "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(folder / "platterscan", std::filesystem::perms::owner_all);
    const std::string windowTitle = "Disc list of this test";
    const auto title = [&] { return windowTitle; };
    // A folder without the program cannot open, the only failure the link reports.
    EXPECT_FALSE(DiscListLink(fs::dataFolder() / "nowhere", title).open());

    // Both statuses are sent before any window listens for them, and the link must hold them until
    // the window appears.
    DiscListLink link(folder, title, std::chrono::seconds(60));
    ASSERT_TRUE(link.open());
    link.sendStatus(1, "Job-001", "");
    link.sendStatus(2, "Job-002", "");

    std::vector<std::vector<std::string>> received;
    std::atomic<bool> done = false;
    std::thread window([&] {  // the sibling's window, shown late
        auto endpoint = bus::Endpoint::open(windowTitle);
        ASSERT_TRUE(endpoint.ok());
        // Serves one message per call, waiting up to 50 ms each time, for at most 200 tries or
        // until two messages have arrived.
        for (int i = 0; i < 200 && received.size() < 2; ++i) {
            (*endpoint)->serveOne(
                [&](const bus::Message& message) {
                    received.push_back(
                        bus::decodeStrings(message.payload).value_or(std::vector<std::string>{}));
                    return 1;
                },
                50);
        }
        done = true;
    });
    QElapsedTimer waited;
    waited.start();
    // Keeps this thread's Qt events running for up to 20 seconds while the window thread serves,
    // then joins it before reading received.
    while (!done && waited.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    window.join();
    EXPECT_EQ(received,
              (std::vector<std::vector<std::string>>{{"1", "Job-001", ""}, {"2", "Job-002", ""}}));
}

}  // namespace
}  // namespace lodestack::corvath
