/*
 * Builds a prompt from a PromptSpec: a wrapped text label, a kind icon and one push button per
 * named entry. Each click ends the dialog with that entry's answer. ask reloads the caption, text
 * and button texts before every exec and returns the answer. The close box and Escape click the
 * fixed button chosen through the close-box table.
 */
#include "app/core/dialogs/prompt_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/dialogs/close_box.h"
#include "app/core/dialogs/dialog_look.h"
#include "app/core/language/placeholders.h"

namespace lodestack::corvath {

namespace {

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Drops the section before the first dot, so "Setting.stQSComment" gives "stQSComment". A key
// without a dot stays whole.
std::string_view controlName(std::string_view key) {
    const auto point = key.find('.');
    return point == std::string_view::npos ? key : key.substr(point + 1);
}

}  // namespace

PromptDialog::PromptDialog(const PromptSpec& prompt, const Language& language, QWidget* parent)
    : QDialog(parent), m_prompt(prompt), m_language(language) {
    setObjectName(qs(prompt.name));
    setModal(true);
    m_text = new QLabel(this);
    m_text->setObjectName(qs(controlName(prompt.textKey)));
    m_text->setWordWrap(true);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    const auto fixed = closeBoxButton(prompt.name);
    for (const auto& entry : prompt.buttons) {
        if (entry.name.empty()) {
            continue;
        }
        auto* button = new QPushButton(this);
        button->setObjectName(qs(entry.name));
        connect(button, &QPushButton::clicked, this,
                [this, answer = entry.answer] { finish(answer); });
        buttonRow->addWidget(button);
        m_buttons.push_back(button);
        // With a table entry, only the named button becomes the close button. If no button has
        // that name, it stays null and reject does nothing.
        if (fixed ? *fixed == entry.name : true) {
            m_closeButton = button;  // without a table entry, the last button
        }
    }
    // Enter answers with the first button, as the dialog's designer placed it,
    // unless the table names a safer one.
    auto* enter = qobject_cast<QPushButton*>(button(prompt.enterButton));
    // An enterButton that names no button falls back to the first button, as an empty one does.
    if (!enter && !m_buttons.empty()) {
        enter = static_cast<QPushButton*>(m_buttons.front());
    }
    if (enter) {
        enter->setDefault(true);
        enter->setFocus();
    }
    auto* message = new QHBoxLayout;
    message->addWidget(
        makeKindIcon(this, dialogKindIcon(prompt.captionKey, static_cast<int>(m_buttons.size()))));
    message->addWidget(m_text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(message);
    layout->addLayout(buttonRow);
    setMinimumWidth(kDialogMinimumWidth);
}

QAbstractButton* PromptDialog::button(std::string_view name) const {
    for (auto* candidate : m_buttons) {
        if (candidate->objectName() == qs(name)) {
            return candidate;
        }
    }
    return nullptr;
}

DialogAnswer PromptDialog::ask(const std::vector<std::string>& textArguments) {
    loadTexts(textArguments);
    // Reset before each showing, so an exec that ends without a button click reports Cancel rather
    // than an earlier answer.
    m_answer = DialogAnswer::Cancel;
    exec();
    return m_answer;
}

void PromptDialog::loadTexts(const std::vector<std::string>& textArguments) {
    setWindowTitle(QString::fromStdString(m_language.text(m_prompt.captionKey)));
    const std::string text = m_language.text(m_prompt.textKey);
    m_text->setText(QString::fromStdString(
        textArguments.empty() ? text : fillPlaceholders(text, textArguments)));
    // Walks the spec with the same empty-name skip as the constructor, so index stays in step with
    // m_buttons.
    std::size_t index = 0;
    for (const auto& entry : m_prompt.buttons) {
        if (!entry.name.empty()) {
            m_buttons[index++]->setText(QString::fromStdString(m_language.text(entry.captionKey)));
        }
    }
    const QList<QAbstractButton*> buttons(m_buttons.begin(), m_buttons.end());
    assignMnemonics(buttons);
    fitButtons(buttons);
}

// The close box and Escape come here: they press the fixed button.
void PromptDialog::reject() {
    if (m_closeButton) {
        m_closeButton->click();
    }
}

void PromptDialog::finish(DialogAnswer answer) {
    m_answer = answer;
    // Every button accepts; the choice travels in m_answer, not in exec's result.
    done(QDialog::Accepted);
}

}  // namespace lodestack::corvath
