// corvath: the operator's program. The main window comes first (log and language),
// then the settings and the screens.
#include <QApplication>
#include <filesystem>

#include "app/core/language/language.h"
#include "app/core/language/text_loader.h"
#include "app/core/log/log_writer.h"
#include "app/core/mainwindow/main_form.h"
#include "app/core/settings/settings.h"
#include "platform/fs/folders.h"
#include "platform/secrets/secrets.h"

namespace {

using namespace lodestack::corvath;

// The screens are filled in by their own rooms; until then each is an empty
// child window at its place.
QWidget* emptyScreen(const char* name) {
    auto* screen = new QWidget;
    screen->setObjectName(name);
    return screen;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(kMainCaption);

    const auto programFolder = lodestack::fs::programFolder();
    const auto logFolder = lodestack::fs::dataFolder() / "Log";
    std::error_code ignored;
    std::filesystem::create_directories(logFolder, ignored);
    const LogWriter log(logFolder / "log.txt");
    installLog(&log);

    Language language(programFolder);
    LanguageSignals languageSignals(language);
    const auto secrets = lodestack::secrets::openDefaultSecretStore();
    const SettingsFile settings(SettingsPaths::standard(), *secrets);

    MainForm mainForm({programFolder, logFolder, language, languageSignals, settings});
    settings.load();  // creates the Temp and Database folders
    mainForm.setScreens({emptyScreen("TfrmArchive"), emptyScreen("TfrmRestore"),
                         emptyScreen("TfrmQuery"), emptyScreen("TfrmSetting")},
                        {});
    mainForm.show();
    const int status = app.exec();
    installLog(nullptr);
    return status;
}
