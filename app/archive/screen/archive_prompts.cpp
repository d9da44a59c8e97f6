/*
 * Builds the modal split warning from two wrapping labels and two buttons, each named so the
 * language loader can fill its text. ask loads the title and control texts, runs the dialog and
 * returns the choice stored by the button that ended it, or ClearList when the dialog is closed
 * any other way.
 */
#include "app/archive/screen/archive_prompts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/language/text_loader.h"

namespace lodestack::corvath {

WarnFileSplitDialog::WarnFileSplitDialog(const Language& language, QWidget* parent)
    : QDialog(parent), m_language(language) {
    setObjectName("TfrmWarnFileSplit");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    for (const char* name : {"stWFSComment", "stOptionWFS"}) {
        auto* label = new QLabel(this);
        label->setObjectName(name);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const std::pair<const char*, Choice> choices[] = {{"btnWFSEnable", Choice::EnableSplitting},
                                                      {"btnWFSClearList", Choice::ClearList}};
    for (const auto& [name, choice] : choices) {
        auto* button = new QPushButton(this);
        button->setObjectName(name);
        // The init-capture copies the binding into the lambda, so each button keeps its own choice
        // after the loop has moved on.
        connect(button, &QPushButton::clicked, this, [this, choice = choice] {
            m_choice = choice;
            done(QDialog::Accepted);
        });
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
}

WarnFileSplitDialog::Choice WarnFileSplitDialog::ask() {
    setWindowTitle(languageText(m_language, "Warn"));
    loadControlTexts(this, "Archive", m_language);
    // Reset on every call so a choice left from an earlier run is never returned when this run
    // ends without a button.
    m_choice = Choice::ClearList;
    exec();
    return m_choice;
}

// Escape and the close box arrive here; both count as ClearList.
void WarnFileSplitDialog::reject() {
    m_choice = Choice::ClearList;
    done(QDialog::Rejected);
}

}  // namespace lodestack::corvath
