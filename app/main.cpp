// corvath: the operator's program. The main window comes first (log and language),
// then the settings and the screens.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/archive/screen/archive_screen_setup.h"
#include "app/catalogue/ui/query_form.h"
#include "app/core/language/language.h"
#include "app/core/language/text_loader.h"
#include "app/core/log/log_writer.h"
#include "app/core/mainwindow/internet_state.h"
#include "app/core/mainwindow/main_form.h"
#include "app/core/settings/settings.h"
#include "app/core/tools/process_tool_launcher.h"
#include "app/devices/device_selection.h"
#include "app/restore/screen/restore_screen.h"
#include "app/settings/job_notification.h"
#include "app/settings/mail_runner.h"
#include "app/settings/setting_form.h"
#include "app/settings/settings_model.h"
#include "app/settings/test_result_texts.h"
#include "platform/bus/single_instance.h"
#include "platform/fs/folders.h"
#include "platform/icon/app_icon.h"
#include "platform/launch/launch.h"
#include "platform/secrets/secrets.h"
#include "platform/version/program_info.h"

namespace {

using namespace lodestack::corvath;

// True when any of the three variables is set to a non-empty value. A set QT_QPA_PLATFORM counts
// too, because it names the platform plugin Qt opens instead of relying on X or Wayland.
bool hasDisplay() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

// Whatever stopped the start is said where the operator looks: a box, the log and
// the terminal.
int startFailed(const std::string& reason) {
    // The line goes to stderr first, because that needs no setup.
    const std::string line = "corvath could not start: " + reason;
    std::fprintf(stderr, "%s\n", line.c_str());
    const auto logFolder = lodestack::fs::dataFolder() / "Log";
    std::error_code ignored;
    std::filesystem::create_directories(logFolder, ignored);
    // installLog is given the address of a local writer, so it is reset to nullptr before the
    // writer goes out of scope at the end of this function.
    const LogWriter log(logFolder / "log.txt");
    installLog(&log);
    WriteLog("%s", line.c_str());
    installLog(nullptr);
    // The only caller is main's catch, which runs after the QApplication exists, so the box can be
    // shown.
    QMessageBox::critical(nullptr, kMainCaption, QString::fromStdString(line));
    return 1;
}

// While the application object is made, Qt's messages wait here: a display that
// cannot be opened ends in qFatal, which becomes one line and status 2.
QtMessageHandler g_qtHandler = nullptr;
// Non-fatal messages are collected here while QApplication is constructed. releaseStartMessages
// re-emits them through qWarning once the constructor has returned.
QStringList g_heldMessages;

void holdStartMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtFatalMsg) {
        g_heldMessages << text;
        return;
    }
    // The first held message, when there is one, is reported in place of the fatal text; with none
    // held, the fatal text itself is shown. std::_Exit skips destructors and exit handlers, so the
    // half-built application is never torn down, and status 2 matches main's own no-display exit.
    const QString cause = g_heldMessages.isEmpty() ? text : g_heldMessages.front();
    std::fprintf(stderr, "corvath: no display to open the window on (%s)\n",
                 cause.toLocal8Bit().constData());
    std::_Exit(2);
}

void releaseStartMessages() {
    qInstallMessageHandler(g_qtHandler);
    // The previous handler is restored before this loop. std::exchange moves the list out, so the
    // re-emitted warnings reach that handler and the global list is left empty.
    for (const QString& text : std::exchange(g_heldMessages, {})) {
        qWarning("%s", qPrintable(text));
    }
}

int runCorvath(QApplication& app);

}  // namespace

int main(int argc, char** argv) {
    // --help and --version are answered before the single-instance decision, so they work while
    // another instance runs.
    if (lodestack::version::answerInfoRequest(
            argc, argv, "corvath",
            "Usage:\n"
            "  corvath            open the operator's window (one per user)\n"
            "  corvath --help | --version\n",
            std::cout)) {
        return 0;
    }
    // Once per user: a second start would empty the temporary folder under a running job.
    const auto instance =
        lodestack::bus::decideStart({kMainCaption, "corvath"}, lodestack::bus::bringToFront);
    // Run goes on to open the window, GiveUp ends with status 1, and any other role ends with
    // status 0 without a window. decideStart was handed bringToFront for that case.
    if (instance.role != lodestack::bus::StartRole::Run) {
        if (instance.role == lodestack::bus::StartRole::GiveUp) {
            std::fprintf(stderr, "corvath: no running instance could be reached or started\n");
            return 1;
        }
        return 0;
    }
    // Checked after the single-instance decision and before QApplication is built. Without this
    // check, the constructor would end through qFatal; both routes give status 2.
    if (!hasDisplay()) {
        std::fprintf(stderr,
                     "corvath: no display to open the window on (DISPLAY and WAYLAND_DISPLAY "
                     "are not set); lodestack runs jobs without one\n");
        return 2;
    }
    // The holding handler is installed only around the constructor. g_qtHandler keeps the handler
    // it replaced, so that handler can be put back.
    g_qtHandler = qInstallMessageHandler(holdStartMessages);
    QApplication app(argc, argv);
    releaseStartMessages();
    app.setApplicationName(kMainCaption);
    app.setWindowIcon(lodestack::icon::applicationIcon());
    try {
        return runCorvath(app);
    } catch (const std::exception& error) {
        // runCorvath's LogWriter was a local there and has already been destroyed during
        // unwinding, so its pointer is dropped before startFailed installs a writer of its own.
        installLog(nullptr);
        return startFailed(error.what());
    }
}

namespace {

// Objects are built in dependency order. Every local here must outlive app.exec(), because the
// screens and lambdas below hold references to them.
int runCorvath(QApplication& app) {
    const auto programFolder = lodestack::fs::programFolder();
    const auto logFolder = lodestack::fs::dataFolder() / "Log";
    std::error_code ignored;
    std::filesystem::create_directories(logFolder, ignored);
    const LogWriter log(logFolder / "log.txt");
    installLog(&log);

    Language language(programFolder);
    LanguageSignals languageSignals(language);
    const auto secrets = lodestack::secrets::openDefaultSecretStore();
    // The settings take *secrets, and a lambda below captures secrets by reference, so the store
    // must stay alive until the event loop ends.
    const SettingsFile settings(SettingsPaths::standard(), *secrets);

    MainForm mainForm({programFolder, logFolder, language, languageSignals, settings});
    SettingsModel settingsModel(settings);  // loads: creates the Temp and Database folders
    MailRunner mailRunner;
    // The lambdas capture locals of this function by reference; they stay valid only while this
    // function is running app.exec().
    auto* settingScreen = new TfrmSetting(
        {settingsModel, language, languageSignals, mailRunner, mainForm.deferredDialogs(),
         [&mainForm](int code) { mainForm.requestDeferredDialog(code); }, hasInternetConnection,
         [&language, &secrets] { return passwordStoreHint(language, *secrets); }});
    auto* queryScreen = new lodestack::catalogue::QueryForm(
        {programFolder, language, [&settings] { return settings.databaseFolder(); }});
    ProcessToolLauncher tools(programFolder);
    // Starts traybot and the device watch; the archive and restore screens use both.
    DeviceSelection devices(
        {programFolder, lodestack::fs::dataFolder(), language, tools, &mainForm},
        lodestack::drives::makeDriveOps(), lodestack::drives::makeDriveOps());
    // The catalogue's "Check a disc" reads the disc in the drive chosen as for a restore.
    queryScreen->enableDiscCheck({&tools, [&devices]() -> std::optional<std::string> {
                                      const auto chosen = devices.window().selectDevice();
                                      // Both "nothing chosen" and a chosen entry that is itself
                                      // empty map to nullopt, so the disc check then has no drive.
                                      if (!chosen || !*chosen) {
                                          return std::nullopt;
                                      }
                                      return (*chosen)->drive;
                                  }});
    JobNotifier jobNotifier(settingsModel, language, mailRunner, hasInternetConnection);
    // Attaches itself to the device watch first: the archive screen comes before the restore's.
    ArchiveScreenSetup archive(
        {language, settings, settingsModel, mainForm, tools, devices, jobNotifier});
    // The restore screen gets its own drive operations, separate from the two handed to
    // DeviceSelection.
    const auto restoreDrives = lodestack::drives::makeDriveOps();
    auto* restoreScreen =
        new TfrmRestore({programFolder, language, settings, tools, *restoreDrives, mainForm,
                         [&devices] { return devices.window().selectDevice(); }});
    // Attached after ArchiveScreenSetup has attached itself, so the archive screen comes first in
    // the watch.
    devices.watch().attachScreen(*restoreScreen);
    ScreenHooks hooks;
    // closeScreens ends the device watch. The restore hooks call through the raw restoreScreen
    // pointer.
    hooks.closeScreens = [&devices] { devices.endWatch(); };
    hooks.restoreJobRunning = [restoreScreen] { return restoreScreen->jobRunning(); };
    hooks.restoreCopyData = [restoreScreen](const lodestack::bus::Message& message) {
        return restoreScreen->copyData(message);
    };
    hooks.saveRestoreOptions = [restoreScreen] { restoreScreen->saveOptions(); };
    mainForm.setScreens({archive.screen(), restoreScreen, queryScreen, settingScreen}, hooks);
    mainForm.show();
    const int status = app.exec();
    // Children are given up to ten seconds after the event loop ends. The log is uninstalled
    // before the local writer is destroyed on return.
    lodestack::launch::settleBoundChildren(std::chrono::seconds(10));
    installLog(nullptr);
    return status;
}

}  // namespace
