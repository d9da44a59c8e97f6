/*
 * Asks whether to quit, with a check box to stop asking. ask loads the Main texts, shows the
 * dialog modally and returns whether to quit and whether to stop asking. OK accepts; Cancel, the
 * close box and Escape reject.
 */
#include "app/core/dialogs/query_quit_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/dialogs/dialog_look.h"
#include "app/core/language/text_loader.h"

namespace lodestack::corvath {

QueryQuitDialog::QueryQuitDialog(const Language& language, QWidget* parent)
    : QDialog(parent), m_language(language) {
    setObjectName("TfrmQueryQuit");
    setModal(true);
    auto* comment = new QLabel(this);
    comment->setObjectName("stQQComment");
    comment->setWordWrap(true);
    m_stopAsking = new QCheckBox(this);
    m_stopAsking->setObjectName("cbQueryQuit");
    m_ok = new QPushButton(this);
    m_ok->setObjectName("btnQQOK");
    m_ok->setProperty(kLanguageKeyProperty, "OK");
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName("btnQQCancel");
    m_cancel->setProperty(kLanguageKeyProperty, "Cancel");
    connect(m_ok, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    m_ok->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    auto* question = new QHBoxLayout;
    question->addWidget(makeKindIcon(this, QStyle::SP_MessageBoxQuestion));
    question->addWidget(comment, 1);
    layout->addLayout(question);
    layout->addWidget(m_stopAsking);
    layout->addLayout(buttons);
    setMinimumWidth(kDialogMinimumWidth);
}

QueryQuitDialog::Answer QueryQuitDialog::ask() {
    setWindowTitle(languageText(m_language, "Main.frmQueryQuit"));
    loadControlTexts(this, "Main", m_language);
    const auto buttons = findChildren<QAbstractButton*>();
    assignMnemonics(buttons);
    // Mnemonics cover every button, the check box included, so its letter is not reused. Only the
    // two push buttons get fitted widths.
    fitButtons({m_ok, m_cancel});
    const bool quit = exec() == QDialog::Accepted;
    // Stop asking counts only when the user quits; a checked box with Cancel gives {false, false}.
    return {quit, quit && m_stopAsking->isChecked()};
}

void QueryQuitDialog::reject() {
    // Goes through Cancel's click, so Escape and the close box give the same Rejected result.
    m_cancel->click();
}

}  // namespace lodestack::corvath
