/*
 * Builds the job settings dialog as two tabs of named controls for the language loader. edit seeds
 * the name field, points m_screenJobName at the caller's string while exec runs, and only confirm
 * writes the name back. The name is guarded in three places: the key filter drops typed forbidden
 * characters, nameChanged brings back the default after an emptied name, and confirm rejects
 * pasted forbidden characters. settings reads the other controls whenever it is called,
 * independently of OK or Cancel.
 */
#include "app/archive/screen/burn_setting_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/archive/screen/archive_prompts.h"
#include "app/core/language/placeholders.h"
#include "app/core/language/text_loader.h"
#include "app/core/log/log_writer.h"

namespace lodestack::corvath {

namespace {

QLabel* namedLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

// hasForbiddenNameCharacter takes code points, so the text goes through UCS-4, where a character
// outside the basic plane is one unit.
std::u32string toU32(const QString& text) {
    const auto ucs4 = text.toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

}  // namespace

BurnSettingDialog::BurnSettingDialog(const Language& language, QWidget* parent)
    : QDialog(parent),
      m_language(language),
      m_titleEmpty(std::make_unique<PromptDialog>(kErrorTitleEmptyPrompt, language, this)),
      m_titleIllegal(std::make_unique<PromptDialog>(kTitleIllegalPrompt, language, this)) {
    setObjectName("TfrmBurnSetting");
    setModal(true);
    build();
}

BurnSettingDialog::~BurnSettingDialog() = default;

void BurnSettingDialog::build() {
    m_tabs = new QTabWidget(this);
    auto* jobTab = new QWidget;
    jobTab->setObjectName("tsJobInfo");
    m_jobName = new QLineEdit(jobTab);
    m_jobName->setObjectName("edJobName");
    m_jobName->setMaxLength(kJobNameMaxLength);
    // The dialog filters the field's events, so eventFilter sees key presses before the line edit
    // does.
    m_jobName->installEventFilter(this);
    connect(m_jobName, &QLineEdit::textChanged, this, &BurnSettingDialog::nameChanged);
    m_example = namedLabel(jobTab, "stExample");
    // Its text is built by nameChanged from the typed name.
    m_example->setProperty(kLanguageSkipProperty, true);
    m_note = new QPlainTextEdit(jobTab);
    m_note->setObjectName("meNote");
    auto* jobLayout = new QVBoxLayout(jobTab);
    jobLayout->addWidget(namedLabel(jobTab, "stJIComment"));
    jobLayout->addWidget(namedLabel(jobTab, "stJobName"));
    jobLayout->addWidget(m_jobName);
    jobLayout->addWidget(m_example);
    jobLayout->addWidget(namedLabel(jobTab, "stJINote"));
    jobLayout->addWidget(m_note);

    auto* optionTab = new QWidget;
    optionTab->setObjectName("tsBurnOption");
    m_copies = new QSpinBox(optionTab);  // digits only
    m_copies->setObjectName("cseCopies");
    m_copies->setRange(kMinCopies, kMaxCopies);
    m_verify = new QCheckBox(optionTab);
    m_verify->setObjectName("cbVerify");
    auto* indexGroup = new QGroupBox(optionTab);
    indexGroup->setObjectName("gbWriteIndex");
    m_writeIndex = new QCheckBox(indexGroup);
    m_writeIndex->setObjectName("cbWriteIndex");
    // Checked only at construction; later runs keep whatever the operator left.
    m_writeIndex->setChecked(true);
    auto* indexLayout = new QVBoxLayout(indexGroup);
    indexLayout->addWidget(namedLabel(indexGroup, "stWIComment"));
    indexLayout->addWidget(m_writeIndex);
    auto* copiesRow = new QHBoxLayout;
    copiesRow->addWidget(namedLabel(optionTab, "stCopies"));
    copiesRow->addWidget(m_copies);
    copiesRow->addStretch();
    auto* optionLayout = new QVBoxLayout(optionTab);
    optionLayout->addLayout(copiesRow);
    optionLayout->addWidget(m_verify);
    optionLayout->addWidget(indexGroup);
    optionLayout->addStretch();

    m_tabs->addTab(jobTab, {});
    m_tabs->addTab(optionTab, {});
    auto* ok = new QPushButton(this);
    ok->setObjectName("btnBSOK");
    ok->setProperty(kLanguageKeyProperty, "OK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &BurnSettingDialog::confirm);
    auto* cancel = new QPushButton(this);
    cancel->setObjectName("btnBSCancel");
    cancel->setProperty(kLanguageKeyProperty, "Cancel");
    connect(cancel, &QPushButton::clicked, this, &BurnSettingDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);
}

void BurnSettingDialog::loadTexts() {
    setWindowTitle(languageText(m_language, "BurnSetting.frmBurnSetting"));
    loadControlTexts(this, "BurnSetting", m_language);
    m_tabs->setTabText(0, languageText(m_language, "BurnSetting.tsJobInfo"));
    m_tabs->setTabText(1, languageText(m_language, "BurnSetting.tsBurnOption"));
}

bool BurnSettingDialog::edit(std::string& jobName) {
    // An empty name is replaced in the caller's string itself, so the default sticks even if the
    // dialog is cancelled.
    if (jobName.empty()) {
        jobName = kDefaultJobName;
    }
    // Valid only while exec runs; cleared afterwards, so confirm and reject write nothing outside
    // edit.
    m_screenJobName = &jobName;
    loadTexts();
    m_jobName->setText(QString::fromStdString(jobName));
    // setText emits no change when the text is unchanged, so the example is refreshed directly.
    nameChanged(m_jobName->text());
    m_tabs->setCurrentIndex(0);
    const bool accepted = exec() == QDialog::Accepted;
    m_screenJobName = nullptr;
    return accepted;
}

JobSettings BurnSettingDialog::settings(const std::string& jobName) const {
    JobSettings settings;
    settings.jobName = jobName;
    const QString note = m_note->toPlainText();
    if (!note.isEmpty()) {
        // Split on '\n' only; an empty note gives no lines, but "a\n" gives "a" and an empty line.
        for (const QString& line : note.split('\n')) {
            settings.noteLines.push_back(line.toStdString());
        }
    }
    // Read at call time, so values changed before a Cancel are still returned.
    settings.copies = m_copies->value();
    settings.verify = m_verify->isChecked();
    settings.writeIndex = m_writeIndex->isChecked();
    return settings;
}

// Typed forbidden characters never reach the name; pasted ones are caught on OK.
bool BurnSettingDialog::eventFilter(QObject* watched, QEvent* event) {
    // Key presses without text, such as arrows, pass through untouched.
    if (watched == m_jobName && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (!typed.isEmpty() && hasForbiddenNameCharacter(toU32(typed))) {
            // Returning true swallows the key, so the character never reaches the field.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void BurnSettingDialog::nameChanged(const QString& name) {
    m_example->setText(QString::fromStdString(
        fillPlaceholders(m_language.text("BurnSetting.stExample"),
                         {std::string(kExampleTimeStamp), name.toStdString()})));
    // The empty-name check is queued so that it runs after the current edit, and it looks at the
    // field again in case the text has changed by then.
    if (name.isEmpty()) {
        // After the edit that emptied the name has finished.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_jobName->text().isEmpty()) {
                    m_titleEmpty->ask();
                    // Setting the default re-enters nameChanged with a non-empty name, which
                    // refreshes the example.
                    m_jobName->setText(QString::fromUtf8(
                        kDefaultJobName.data(), static_cast<qsizetype>(kDefaultJobName.size())));
                }
            },
            Qt::QueuedConnection);
    }
}

void BurnSettingDialog::confirm() {
    const QString name = m_jobName->text();
    // OK does nothing on an empty name; the queued check refills it.
    if (name.isEmpty()) {
        return;
    }
    if (hasForbiddenNameCharacter(toU32(name))) {
        m_titleIllegal->ask();
        return;
    }
    if (m_screenJobName) {
        *m_screenJobName = name.toStdString();
    }
    WriteLog("Burn settings is changed.");
    accept();
}

// Cancel puts the caller's name back into the field; the note, copies and check boxes keep their
// edits.
void BurnSettingDialog::reject() {
    if (m_screenJobName) {
        m_jobName->setText(QString::fromStdString(*m_screenJobName));
    }
    QDialog::reject();
}

}  // namespace lodestack::corvath
