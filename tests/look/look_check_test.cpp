// Opens every window and dialog of corvath and traybot in every shipped language
// at the scale factor of this run, fails on cut texts, windows off the screen and
// dialogs without default button or mnemonics, and keeps a PNG of each window in
// the build folder's screenshots/ for a reviewer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <filesystem>
#include <vector>

#include "app/archive/screen/archive_prompts.h"
#include "app/catalogue/ui/catalogue_prompts.h"
#include "app/core/dialogs/about_dialog.h"
#include "app/core/dialogs/autoloader_prompts.h"
#include "app/core/dialogs/prompt_dialog.h"
#include "app/core/dialogs/query_quit_dialog.h"
#include "app/core/language/language.h"
#include "app/core/language/text_loader.h"
#include "app/core/log/log_writer.h"
#include "app/core/mainwindow/main_form.h"
#include "app/core/settings/settings.h"
#include "app/core/tests/qt_test_helpers.h"
#include "app/restore/screen/restore_prompts.h"
#include "platform/fs/folders.h"
#include "platform/secrets/secrets.h"
#include "tests/look/look_rules.h"
#include "traybot/view/main_form.h"

namespace lodestack::look {
namespace {

using corvath::PromptSpec;
using corvath::testing_support::onNextModal;

constexpr const char* kLanguages[] = {"English", "Deutsch"};

std::vector<PromptSpec> everyPrompt() {
    std::vector<PromptSpec> prompts{
        corvath::kQuitSetPrompt,         corvath::kAutoloaderFailPrompt,
        corvath::kWarnFileOverPrompt,    corvath::kClearSelectFilePrompt,
        corvath::kErrorTitleEmptyPrompt, corvath::kTitleIllegalPrompt,
        catalogue::kWhetherDeletePrompt, catalogue::kImportSuccessPrompt,
        catalogue::kImportFailPrompt,    catalogue::kExportSuccessPrompt,
        catalogue::kExportFailPrompt};
    prompts.insert(prompts.end(), corvath::kRestorePrompts.begin(), corvath::kRestorePrompts.end());
    return prompts;
}

QString scaleTag() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return "x" + QString::number(screen ? screen->devicePixelRatio() : 1.0);
}

class LookCheck : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_program);
        std::filesystem::copy(LANGUAGE_FOLDER, m_program / "Language",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        std::filesystem::create_directories(m_data / "Log");
        corvath::installLog(&m_log);
        m_language.load();
    }
    void TearDown() override { corvath::installLog(nullptr); }

    void useLanguage(const char* name) { ASSERT_TRUE(m_language.select(name).ok()) << name; }

    // The window as it is on screen: checked, and kept as a picture.
    void expectLooksRight(QWidget* window, const QString& name) {
        QApplication::processEvents();
        const QString picture =
            name + "-" + QString::fromStdString(m_language.name()) + "-" + scaleTag();
        const QStringList faults = lookFaults(window);
        EXPECT_TRUE(faults.isEmpty()) << picture.toStdString() << ":\n"
                                      << faults.join("\n").toStdString();
        EXPECT_TRUE(saveScreenshot(window, SCREENSHOT_FOLDER, picture)) << picture.toStdString();
    }

    std::filesystem::path m_data = fs::dataFolder();
    std::filesystem::path m_program = m_data / "program";
    corvath::LogWriter m_log{m_data / "Log" / "log.txt"};
    corvath::Language m_language{m_program};
    corvath::LanguageSignals m_signals{m_language};
    secrets::FileSecretStore m_secrets{m_data / "secrets.ini"};
    corvath::SettingsFile m_settings{
        corvath::SettingsPaths::forDataFolder(m_data, m_data / "Documents"), m_secrets};
};

TEST_F(LookCheck, EveryPromptDialogOfTheTables) {
    for (const char* language : kLanguages) {
        useLanguage(language);
        for (const PromptSpec& prompt : everyPrompt()) {
            corvath::PromptDialog dialog(prompt, m_language);
            onNextModal([&](QDialog* shown) {
                expectLooksRight(shown,
                                 QString::fromUtf8(prompt.name.data(),
                                                   static_cast<qsizetype>(prompt.name.size())));
                shown->reject();
            });
            dialog.ask();
        }
    }
}

TEST_F(LookCheck, AboutBoxAndQuitQuery) {
    for (const char* language : kLanguages) {
        useLanguage(language);
        corvath::AboutDialog about(
            m_language, [] {}, [] {});
        about.loadTexts();
        about.show();
        expectLooksRight(&about, "TfrmAbout");
        about.close();

        corvath::QueryQuitDialog query(m_language);
        onNextModal([&](QDialog* shown) {
            expectLooksRight(shown, "TfrmQueryQuit");
            shown->reject();
        });
        query.ask();
    }
}

TEST_F(LookCheck, MainWindow) {
    for (const char* language : kLanguages) {
        useLanguage(language);
        corvath::MainForm form(
            corvath::MainFormContext{m_program, m_data / "Log", m_language, m_signals, m_settings});
        form.show();
        expectLooksRight(&form, "TMainForm");
        form.hide();  // closing would ask the quit query
    }
}

TEST_F(LookCheck, TraybotStatusWindowWithSixUnits) {
    traybot::StatusGrid grid;
    for (int unit = 1; unit <= 6; ++unit) {
        grid.updateRow(traybot::UnitRow{"2026121309300000000" + std::to_string(unit), 0,
                                        "Simulated Carrow autoloader", "",
                                        unit == 3 ? "ERROR 007: One RW drive offline" : "READY"});
    }
    traybot::TForm1 form(grid, [] {});
    form.restore();
    expectLooksRight(&form, "TForm1");
}

}  // namespace
}  // namespace lodestack::look
