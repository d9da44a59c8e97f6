#pragma once
// The many two-button dialogs of the job drivers and screens, built from their
// caption key, text key and button keys. Each keeps its own name as object name,
// and its close box and Escape press its fixed button.

#include <QDialog>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/dialogs/job_ui.h"
#include "app/core/language/language.h"

class QAbstractButton;
class QLabel;

namespace lodestack::corvath {

struct PromptButton {
    std::string_view name;        // "btnQSYes"
    std::string_view captionKey;  // "Yes"
    DialogAnswer answer;
};

struct PromptSpec {
    std::string_view name;                // "TfrmQuitSet"
    std::string_view captionKey;          // "Setting.frmQuitSet", or a shared word such as "Warn"
    std::string_view textKey;             // "Setting.stQSComment"
    std::array<PromptButton, 3> buttons;  // unused places have an empty name
    std::string_view enterButton{};       // the button Enter presses; empty: the first
};

inline constexpr PromptSpec kQuitSetPrompt{
    "TfrmQuitSet",
    "Setting.frmQuitSet",
    "Setting.stQSComment",
    {{{"btnQSYes", "Yes", DialogAnswer::Yes}, {"btnQSNo", "No", DialogAnswer::No}, {}}}};

// A help, donate or panel link that no program could open; the text gets the link.
inline constexpr PromptSpec kLinkFailPrompt{
    "TfrmLinkFail", "Error", "Main.stLFComment", {{{"btnLFOK", "OK", DialogAnswer::Ok}}}};

class PromptDialog : public QDialog {
    Q_OBJECT
public:
    PromptDialog(const PromptSpec& prompt, const Language& language, QWidget* parent = nullptr);

    // Loads the texts afresh, fills the text's placeholders and shows the dialog modally.
    DialogAnswer ask(const std::vector<std::string>& textArguments = {});

    QLabel* textLabel() const { return m_text; }
    QAbstractButton* button(std::string_view name) const;
    QAbstractButton* closeButton() const { return m_closeButton; }

public slots:
    void reject() override;

private:
    void loadTexts(const std::vector<std::string>& textArguments);
    void finish(DialogAnswer answer);

    const PromptSpec m_prompt;  // string views into static tables
    const Language& m_language;
    QLabel* m_text = nullptr;
    std::vector<QAbstractButton*> m_buttons;
    QAbstractButton* m_closeButton = nullptr;
    DialogAnswer m_answer = DialogAnswer::Cancel;
};

}  // namespace lodestack::corvath
