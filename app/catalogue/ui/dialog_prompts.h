#pragma once
// The catalogue's prompts as the operator sees them: the prompt dialogs, the
// file dialogs and the job details window, centred on the screen's window.

#include <QPointer>
#include <QWidget>

#include "app/catalogue/ui/catalogue_prompts.h"
#include "app/core/language/language.h"

namespace lodestack::catalogue {

class PartContentForm;
class SiblingLauncher;

class DialogPrompts : public CataloguePrompts {
public:
    DialogPrompts(QWidget* owner, const corvath::Language& language, SiblingLauncher& launcher);
    ~DialogPrompts() override;

    DialogAnswer ask(const PromptSpec& prompt,
                     const std::vector<std::string>& textArguments) override;
    std::optional<std::filesystem::path> chooseExportFolder() override;
    std::optional<std::filesystem::path> chooseImportFile() override;
    void showDetails(const TJobInfo& job) override;

private:
    QWidget* m_owner;
    const corvath::Language& m_language;
    SiblingLauncher& m_launcher;
    QPointer<PartContentForm> m_details;  // created once and reused
};

}  // namespace lodestack::catalogue
