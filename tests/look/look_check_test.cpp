// Opens every window and dialog of corvath and traybot in every shipped language
// at the scale factor of this run, fails on cut texts, windows off the screen and
// dialogs without default button or mnemonics, and keeps a PNG of each window in
// the build folder's screenshots/ for a reviewer.
#include <gtest/gtest.h>

#include <vector>

#include "app/archive/job/burn_prompts.h"
#include "app/archive/screen/archive_prompts.h"
#include "app/catalogue/ui/catalogue_prompts.h"
#include "app/core/dialogs/about_dialog.h"
#include "app/core/dialogs/autoloader_prompts.h"
#include "app/core/dialogs/prompt_dialog.h"
#include "app/core/dialogs/query_quit_dialog.h"
#include "app/core/mainwindow/main_form.h"
#include "app/core/tests/qt_test_helpers.h"
#include "app/restore/screen/restore_prompts.h"
#include "app/settings/setting_prompts.h"
#include "tests/look/look_fixture.h"
#include "traybot/view/main_form.h"

namespace lodestack::look {
namespace {

using corvath::PromptSpec;
using corvath::testing_support::onNextModal;

// Collects the fixed prompts, the dialog of each burn prompt entry and all restore prompts into
// one list, built again on each call.
std::vector<PromptSpec> everyPrompt() {
    std::vector<PromptSpec> prompts{
        corvath::kQuitSetPrompt,         corvath::kLinkFailPrompt,
        corvath::kAutoloaderFailPrompt,  corvath::kWarnFileOverPrompt,
        corvath::kClearSelectFilePrompt, corvath::kErrorTitleEmptyPrompt,
        corvath::kTitleIllegalPrompt,    corvath::kErrSelTempPath,
        corvath::kErrSelDbPath,          corvath::kTestEMailWait,
        corvath::kTestEMailFail,         corvath::kTestEMailOk,
        catalogue::kWhetherDeletePrompt, catalogue::kImportSuccessPrompt,
        catalogue::kImportFailPrompt,    catalogue::kExportSuccessPrompt,
        catalogue::kExportFailPrompt,    catalogue::kDeleteFailPrompt};
    for (const auto& burnPrompt : corvath::kBurnPrompts) {
        prompts.push_back(burnPrompt.dialog);
    }
    prompts.insert(prompts.end(), corvath::kRestorePrompts.begin(), corvath::kRestorePrompts.end());
    return prompts;
}

TEST_F(LookCheck, EveryPromptDialogOfTheTables) {
    for (const char* language : kLanguages) {
        useLanguage(language);
        for (const PromptSpec& prompt : everyPrompt()) {
            // The handler is registered before ask, so it checks the modal dialog as it appears
            // and rejects it, which lets ask return. The prompt's name serves as the window's
            // label in the check.
            corvath::PromptDialog dialog(prompt, m_language);
            onNextModal([&](QDialog* shown) {
                expectLooksRight(shown, qs(prompt.name));
                shown->reject();
            });
            dialog.ask();
        }
    }
}

TEST_F(LookCheck, AboutBoxAndQuitQuery) {
    for (const char* language : kLanguages) {
        useLanguage(language);
        // The about box is shown without a modal loop, so it is checked directly and closed; the
        // quit query is modal and is handled like the prompts.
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
        // A main form is built for each language, with its log folder under the test's data
        // folder.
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
        // Six rows with IDs that differ in their last digit; row 3 carries a longer error text, so
        // the grid is checked with it as well as with READY.
        grid.updateRow(traybot::UnitRow{"2026121309300000000" + std::to_string(unit), 0,
                                        "Simulated Carrow autoloader", "",
                                        unit == 3 ? "ERROR 007: One RW drive offline" : "READY"});
    }
    // The window is built once, not for each language, and is restored before the check.
    traybot::TForm1 form(grid, [] {});
    form.restore();
    expectLooksRight(&form, "TForm1");
}

}  // namespace
}  // namespace lodestack::look
