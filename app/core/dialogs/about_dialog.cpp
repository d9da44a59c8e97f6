/*
 * Builds the About box: wrapped labels, an information icon, and support, donate and OK buttons.
 * Support and donate run the given callbacks, and OK accepts. No texts are set at construction;
 * showModally loads them before each exec.
 */
#include "app/core/dialogs/about_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/dialogs/dialog_look.h"
#include "app/core/language/placeholders.h"
#include "app/core/language/text_loader.h"
#include "app/core/log/log_writer.h"

namespace lodestack::corvath {

namespace {

QLabel* addLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

QPushButton* addButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

AboutDialog::AboutDialog(const Language& language, std::function<void()> help,
                         std::function<void()> donate, QWidget* parent)
    : QDialog(parent), m_language(language) {
    setObjectName("TfrmAbout");
    setModal(true);
    auto* texts = new QVBoxLayout;
    texts->addWidget(addLabel(this, "stProductName"));
    texts->addWidget(addLabel(this, "stVersion"));
    texts->addWidget(addLabel(this, "stCopyright"));
    auto* product = new QHBoxLayout;
    product->addWidget(makeKindIcon(this, QStyle::SP_MessageBoxInformation));
    product->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(product);
    auto* support = addButton(this, "btnSupport");
    auto* donateButton = addButton(this, "btnDonate");
    auto* ok = addButton(this, "btnOK");
    // OK takes the shared word "OK" as its text key instead of a key of its own.
    ok->setProperty(kLanguageKeyProperty, "OK");
    // help is captured by value, so the callback stays alive with the connection. The click is
    // logged before help runs.
    connect(support, &QPushButton::clicked, this, [help] {
        WriteLog("User clicked technical support.");
        help();
    });
    connect(donateButton, &QPushButton::clicked, this, [donate] { donate(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Enter closes the box; the links are reached with Tab or their mnemonics.
    ok->setDefault(true);
    ok->setFocus();
    support->setAutoDefault(false);
    donateButton->setAutoDefault(false);
    setMinimumWidth(kDialogMinimumWidth);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(support);
    buttons->addWidget(donateButton);
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
}

void AboutDialog::loadTexts() {
    setWindowTitle(languageText(m_language, "About.frmAbout"));
    loadControlTexts(this, "About", m_language);
    auto* version = findChild<QLabel*>("stVersion");
    // stVersion is set after loadControlTexts, so it ends up with About.stVersion, its placeholder
    // filled with kVersion.
    version->setText(
        QString::fromStdString(fillPlaceholders(m_language.text("About.stVersion"), {kVersion})));
    const auto buttons = findChildren<QAbstractButton*>();
    assignMnemonics(buttons);
    fitButtons(buttons);
    // Focus goes back to OK after the texts and widths change, so each showing starts on the close
    // button.
    findChild<QPushButton*>("btnOK")->setFocus();
}

void AboutDialog::showModally() {
    // Texts are loaded on every showing, so a language change since the last one is picked up.
    loadTexts();
    exec();
}

}  // namespace lodestack::corvath
