#include "app/core/dialogs/about_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(addLabel(this, "stProductName"));
    layout->addWidget(addLabel(this, "stVersion"));
    layout->addWidget(addLabel(this, "stCopyright"));
    auto* support = addButton(this, "btnSupport");
    auto* donateButton = addButton(this, "btnDonate");
    auto* ok = addButton(this, "btnOK");
    ok->setProperty(kLanguageKeyProperty, "OK");
    connect(support, &QPushButton::clicked, this, [help] {
        WriteLog("User clicked technical support.");
        help();
    });
    connect(donateButton, &QPushButton::clicked, this, [donate] { donate(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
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
    version->setText(
        QString::fromStdString(fillPlaceholders(m_language.text("About.stVersion"), {kVersion})));
}

void AboutDialog::showModally() {
    loadTexts();
    exec();
}

}  // namespace lodestack::corvath
