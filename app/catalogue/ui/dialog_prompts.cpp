/*
 * Implements CataloguePrompts with real Qt dialogs. Prompt dialogs are parented to the owner's
 * top-level window and the file dialogs to the owner, and a cancelled file dialog becomes an empty
 * optional. One details window is made on first use and reused after that.
 */
#include "app/catalogue/ui/dialog_prompts.h"

#include <QFileDialog>

#include "app/catalogue/ui/part_content_form.h"
#include "app/core/language/text_loader.h"

namespace lodestack::catalogue {
namespace {

constexpr const char* kImportFilter = "Database File (*.db)";

std::optional<std::filesystem::path> chosenPath(const QString& chosen) {
    // The file dialogs return an empty string when cancelled, which becomes no path.
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(chosen.toStdString());
}

}  // namespace

DialogPrompts::DialogPrompts(QWidget* owner, const corvath::Language& language,
                             SiblingLauncher& launcher)
    : m_owner(owner), m_language(language), m_launcher(launcher) {}

DialogPrompts::~DialogPrompts() = default;

DialogAnswer DialogPrompts::ask(const PromptSpec& prompt,
                                const std::vector<std::string>& textArguments) {
    // The owner may be null, and the dialog then has no parent.
    corvath::PromptDialog dialog(prompt, m_language, m_owner ? m_owner->window() : nullptr);
    return dialog.ask(textArguments);
}

std::optional<std::filesystem::path> DialogPrompts::chooseExportFolder() {
    return chosenPath(QFileDialog::getExistingDirectory(
        m_owner, corvath::languageText(m_language, "Query.stSaveAsTitle")));
}

std::optional<std::filesystem::path> DialogPrompts::chooseImportFile() {
    return chosenPath(QFileDialog::getOpenFileName(m_owner, QString(), QString(), kImportFilter));
}

void DialogPrompts::showDetails(const TJobInfo& job) {
    // m_details is a QPointer, so a window that has since been deleted reads as null here and a
    // new one is made.
    if (!m_details) {
        m_details =
            new PartContentForm(m_language, m_launcher, m_owner ? m_owner->window() : nullptr);
    }
    // An open window is reloaded in place and raised rather than opened a second time.
    if (m_details->isVisible()) {
        m_details->prepare(job);  // a search tool asked while the window is open
        m_details->raise();
        return;
    }
    m_details->showJob(job);
}

}  // namespace lodestack::catalogue
