/*
 * The settings screen shows the model's current settings, tracks edits to enable Apply, writes
 * them back through the model and runs the mail log-in test. showCurrentSettings fills the
 * controls with m_loading set, so the change handlers ignore its own writes. Every check box, line
 * edit and combo box reports to onFieldChanged, which enables Apply when the chosen language or
 * any field in editable() differs from the model. The mail test goes from its button through a
 * modal wait dialog, a one-second timer, the background runner and a test number that drops stale
 * results, to a result dialog requested through the deferred dialogs.
 */
#include "app/settings/setting_form.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <tuple>

#include "app/core/dialogs/prompt_dialog.h"
#include "app/core/language/language.h"
#include "app/core/language/text_loader.h"
#include "app/core/log/log_writer.h"
#include "app/settings/mail_runner.h"
#include "app/settings/number_edit.h"
#include "app/settings/setting_prompts.h"
#include "app/settings/settings_model.h"
#include "app/settings/test_result_texts.h"

namespace lodestack::corvath {

namespace {

// Single shot; started just before the wait dialog's modal loop, so the attempt begins from inside
// that loop.
constexpr int kTestDelayMs = 1000;  // tmrCheckTest: one tick after a second
constexpr std::string_view kPrefix = "Setting";

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

std::string str(const QString& text) {
    return text.toStdString();
}

// The folder takes a new file: "temp.$$$" is created and removed again.
bool folderIsWritable(const QString& folder) {
    // The probe name is fixed: an existing file of that name in the folder is truncated and then
    // removed.
    const std::string probe = str(folder) + "/temp.$$$";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        WriteLog("Folder %s cannot be written: %s", str(folder).c_str(), std::strerror(errno));
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// What Apply writes and Reserve restores; the disc type and QuitNoQuery are not
// edited on this screen.
auto editable(const Settings& s) {
    // std::tie yields tuples of references, so hasUnappliedChanges compares these fields one by
    // one; a field left out of this list never enables Apply when it alone changes.
    const auto& y = s.system;
    const auto& b = s.burn;
    const auto& o = s.other;
    return std::tie(y.autoCheckUpdate, y.finishEMailNotify, y.email, y.smtpHost, y.port, y.username,
                    y.password, y.smtpCaFile, y.tempPath, y.databasePath, b.splitFunction,
                    b.fileLess, b.discSpace, b.checksums, b.spaceMb, b.speed, o.encode, o.prefix,
                    o.suffix, o.serialNumder, o.startValue);
}

}  // namespace

// Both dialogs return an empty string on cancel, which chooseFolder and chooseCaFile treat as no
// choice.
SettingChoosers standardChoosers() {
    return {[](QWidget* parent, const QString& title, const QString& current) {
                return QFileDialog::getExistingDirectory(parent, title, current);
            },
            [](QWidget* parent, const QString& title, const QString& current) {
                return QFileDialog::getOpenFileName(parent, title, current);
            }};
}

TfrmSetting::TfrmSetting(SettingFormContext context, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)) {
    setObjectName("TfrmSetting");
    // Controls must exist before connectChangeTracking, loadTexts and showCurrentSettings, which
    // look them up or fill them.
    buildControls();
    m_testTimer = new QTimer(this);
    m_testTimer->setObjectName("tmrCheckTest");
    m_testTimer->setSingleShot(true);
    m_testTimer->setInterval(kTestDelayMs);
    connect(m_testTimer, &QTimer::timeout, this, &TfrmSetting::runEMailTest);
    // Change tracking connects only to the children present now, so controls added after this
    // point are not tracked.
    connectChangeTracking();
    connect(&m_context.languageSignals, &LanguageSignals::changed, this, &TfrmSetting::loadTexts);
    connect(&m_context.model, &SettingsModel::loaded, this, &TfrmSetting::showCurrentSettings);
    connect(&m_context.model, &SettingsModel::startValueAdvanced, this,
            &TfrmSetting::showAdvancedStartValue);
    connect(&m_context.model, &SettingsModel::splittingTurnedOnForRun, this,
            [this] { m_splitFunc->setChecked(true); });
    // The test results are shown through these deferred actions, never directly from
    // finishEMailTest.
    m_context.deferredDialogs.setAction(kDeferredEMailTestFailed,
                                        [this] { showTestResult(false); });
    m_context.deferredDialogs.setAction(kDeferredEMailTestSucceeded,
                                        [this] { showTestResult(true); });
    loadTexts();
    showCurrentSettings();
    m_tabs->setCurrentIndex(0);
}

TfrmSetting::~TfrmSetting() = default;

void TfrmSetting::connectChangeTracking() {
    // NumberEdit is a QLineEdit, so number fields are tracked by the loop below, and the language
    // list by the combo box loop.
    for (QCheckBox* box : findChildren<QCheckBox*>()) {
        connect(box, &QCheckBox::toggled, this, &TfrmSetting::onFieldChanged);
    }
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        connect(edit, &QLineEdit::textChanged, this, &TfrmSetting::onFieldChanged);
    }
    for (QComboBox* list : findChildren<QComboBox*>()) {
        connect(list, &QComboBox::currentIndexChanged, this, &TfrmSetting::onFieldChanged);
    }
    // Connected after the general handler, so for a digits edit onFieldChanged runs first; a start
    // value lowered by onDigitsChanged then fires its own textChanged and Apply is checked again.
    connect(m_serialDigits, &QLineEdit::textChanged, this, &TfrmSetting::onDigitsChanged);
    connect(findChild<QPushButton*>("btnTempPath"), &QPushButton::clicked, this,
            [this] { chooseFolder(m_tempPath, "Setting.SelectTempPath", kErrSelTempPath); });
    connect(findChild<QPushButton*>("btnDBPath"), &QPushButton::clicked, this,
            [this] { chooseFolder(m_dbPath, "Setting.SelectDBPath", kErrSelDbPath); });
    connect(m_caFileButton, &QPushButton::clicked, this, &TfrmSetting::chooseCaFile);
    connect(m_emailTest, &QPushButton::clicked, this, &TfrmSetting::startEMailTest);
    connect(m_apply, &QPushButton::clicked, this, &TfrmSetting::apply);
    // Reserve only asks the model to load again; the controls are refilled through the model's
    // loaded connection, not here.
    connect(m_reserve, &QPushButton::clicked, this, [this] { m_context.model.load(); });
}

void TfrmSetting::loadTexts() {
    loadControlTexts(this, kPrefix, m_context.language);
    for (int i = 0; i < m_tabs->count(); ++i) {
        // Each tab's text key is "Setting." followed by its page's object name.
        const std::string key = "Setting." + str(m_tabs->widget(i)->objectName());
        m_tabs->setTabText(i, languageText(m_context.language, key));
    }
    // The password tooltip is set only when the context supplies a hint.
    if (m_context.passwordStoreHint) {
        m_password->setToolTip(m_context.passwordStoreHint());
    }
}

void TfrmSetting::fillLanguages() {
    // Cleared and refilled on every show; during showCurrentSettings m_loading mutes the index
    // changes this causes.
    m_language->clear();
    for (const auto& choice : m_context.language.choices()) {
        m_language->addItem(qs(choice.name));
    }
    m_language->setCurrentText(qs(m_context.language.name()));
}

void TfrmSetting::showCurrentSettings() {
    // Muting the handlers keeps each setter below from recomputing Apply; dependent fields are
    // updated once at the end instead.
    m_loading = true;
    const Settings& s = m_context.model.current();
    fillLanguages();
    m_autoCheckUpdate->setChecked(s.system.autoCheckUpdate);
    m_finishEMailNotify->setChecked(s.system.finishEMailNotify);
    m_email->setText(qs(s.system.email));
    m_smtpHost->setText(qs(s.system.smtpHost));
    m_port->setNumber(s.system.port);
    m_userName->setText(qs(s.system.username));
    m_password->setText(qs(s.system.password));
    m_caFile->setText(qs(s.system.smtpCaFile));
    m_tempPath->setText(qs(s.system.tempPath.string()));
    m_dbPath->setText(qs(s.system.databasePath.string()));
    m_splitFunc->setChecked(s.burn.splitFunction);
    m_fileLess->setNumber(s.burn.fileLess);
    m_discSpace->setNumber(s.burn.discSpace);
    m_checksums->setChecked(s.burn.checksums);
    for (std::size_t i = 0; i < m_space.size(); ++i) {
        m_space[i]->setNumber(s.burn.spaceMb[i]);
        m_speed[i]->setCurrentText(qs(s.burn.speed[i]));
    }
    m_encode->setChecked(s.other.encode);
    m_prefix->setText(qs(s.other.prefix));
    m_suffix->setText(qs(s.other.suffix));
    m_serialDigits->setNumber(s.other.serialNumder);
    // The range is set before the number, so the start value is clamped to the largest value the
    // stored digit count allows.
    m_startValue->setRange(0, largestStartValue(s.other.serialNumder));
    m_startValue->setNumber(s.other.startValue);
    // Kept to tell in showAdvancedStartValue whether the operator has changed the field since.
    m_shownStartValue = s.other.startValue;
    m_loading = false;
    updateDependentFields();
    // Disabled directly, because the change handlers were muted while the controls were filled.
    m_apply->setEnabled(false);
}

// A job advanced the counter: the screen shows the new value unless the operator has
// typed one of their own, so Apply never writes an older counter back.
void TfrmSetting::showAdvancedStartValue(qint64 value) {
    // An empty field reads as nullopt and so never matches: with 41 shown and still 41 in the
    // field, an advance to 42 is shown; if 50 was typed or the field was emptied, it stays.
    if (m_startValue->number() != m_shownStartValue) {
        return;
    }
    // Handlers stay muted so the update does not enable Apply, and the earlier flag is restored in
    // case this runs during a load.
    const bool loading = std::exchange(m_loading, true);
    m_startValue->setNumber(value);
    m_shownStartValue = value;
    m_loading = loading;
}

Settings TfrmSetting::editedSettings() const {
    // Starting from the model keeps the fields this screen does not edit unchanged.
    Settings s = m_context.model.current();
    s.system.autoCheckUpdate = m_autoCheckUpdate->isChecked();
    s.system.finishEMailNotify = m_finishEMailNotify->isChecked();
    s.system.email = str(m_email->text());
    s.system.smtpHost = str(m_smtpHost->text());
    // An empty number field keeps the stored value, as NumberEdit's empty state means unchanged.
    s.system.port = m_port->number().value_or(s.system.port);
    s.system.username = str(m_userName->text());
    s.system.password = str(m_password->text());
    s.system.smtpCaFile = str(m_caFile->text());
    s.system.tempPath = str(m_tempPath->text());
    s.system.databasePath = str(m_dbPath->text());
    s.burn.splitFunction = m_splitFunc->isChecked();
    s.burn.fileLess = m_fileLess->number().value_or(s.burn.fileLess);
    s.burn.discSpace = m_discSpace->number().value_or(s.burn.discSpace);
    s.burn.checksums = m_checksums->isChecked();
    for (std::size_t i = 0; i < m_space.size(); ++i) {
        s.burn.spaceMb[i] = m_space[i]->number().value_or(s.burn.spaceMb[i]);
        s.burn.speed[i] = str(m_speed[i]->currentText());
    }
    s.other.encode = m_encode->isChecked();
    s.other.prefix = str(m_prefix->text());
    s.other.suffix = str(m_suffix->text());
    s.other.serialNumder = m_serialDigits->number().value_or(s.other.serialNumder);
    s.other.startValue = m_startValue->number().value_or(s.other.startValue);
    return s;
}

bool TfrmSetting::hasUnappliedChanges() const {
    // An empty list is not counted as a language change.
    if (m_language->count() > 0 && str(m_language->currentText()) != m_context.language.name()) {
        return true;
    }
    return editable(editedSettings()) != editable(m_context.model.current());
}

void TfrmSetting::updateDependentFields() {
    const auto enable = [](const std::vector<QWidget*>& fields, bool on) {
        for (QWidget* field : fields) {
            field->setEnabled(on);
        }
    };
    enable(m_emailFields, m_finishEMailNotify->isChecked());
    enable(m_splitFields, m_splitFunc->isChecked());
    enable(m_serialFields, m_encode->isChecked());
}

void TfrmSetting::onFieldChanged() {
    // Writes made by showCurrentSettings and showAdvancedStartValue are ignored.
    if (m_loading) {
        return;
    }
    updateDependentFields();
    m_apply->setEnabled(hasUnappliedChanges());
}

// Fewer digits lower the largest start value, and a start value above it with it.
void TfrmSetting::onDigitsChanged() {
    const auto digits = m_serialDigits->number();
    // Waits until the text is exactly the clamped number: "09" reads as 9 but is skipped, then
    // handled when leaving the field rewrites it to "9".
    if (m_loading || !digits || str(m_serialDigits->text()) != std::to_string(*digits)) {
        return;  // empty, or outside the range while typing
    }
    const std::int64_t largest = largestStartValue(*digits);
    // Read after setRange, the value would already be clamped, the test below would never hold and
    // the field would keep showing the larger number.
    const auto start = m_startValue->number();  // read within the old range
    m_startValue->setRange(0, largest);
    // The start value is only lowered, never raised, when the digit count changes.
    if (start && *start > largest) {
        m_startValue->setNumber(largest);
    }
}

void TfrmSetting::chooseFolder(QLineEdit* field, const char* titleKey, const PromptSpec& refusal) {
    const QString folder =
        m_context.choosers.folder(this, languageText(m_context.language, titleKey), field->text());
    if (folder.isEmpty()) {
        return;
    }
    // On refusal the field keeps its old folder.
    if (!folderIsWritable(folder)) {
        PromptDialog(refusal, m_context.language, this).ask();
        return;
    }
    field->setText(folder);
}

void TfrmSetting::chooseCaFile() {
    const QString file = m_context.choosers.file(
        this, languageText(m_context.language, "Setting.SelectSMTPCAFile"), m_caFile->text());
    if (!file.isEmpty()) {
        m_caFile->setText(file);
    }
}

void TfrmSetting::apply() {
    const std::string chosen = str(m_language->currentText());
    if (!chosen.empty()) {
        // A language that cannot be stored is logged and the settings are still applied.
        if (auto selected = m_context.language.select(chosen); !selected) {
            WriteLog("Language could not be stored: %s", selected.error().message.c_str());
        }
    }
    // The model writes and logs; a failed write is in the log with its file.
    (void)m_context.model.apply(editedSettings());
    // Recomputed instead of simply disabled, so Apply stays on while the model's current settings
    // still differ from the screen.
    m_apply->setEnabled(hasUnappliedChanges());
}

void TfrmSetting::startEMailTest() {
    // Each test gets a new number; a result callback carrying an older number is dropped in
    // runEMailTest.
    ++m_testNumber;
    m_testFailure.clear();
    m_context.deferredDialogs.store(kDeferredEMailTestRunning);
    // The dialog lives on the stack, so m_waitDialog points to it only while ask() runs and is
    // cleared right after.
    PromptDialog wait(kTestEMailWait, m_context.language, this);
    // Cancel (or the close box) leaves the attempt's result unshown.
    connect(wait.button("btnTEWCancel"), &QAbstractButton::clicked, this, [this] {
        m_testTimer->stop();
        m_context.deferredDialogs.store(kDeferredEMailTestCancelled);
    });
    m_waitDialog = &wait;
    m_testTimer->start();
    wait.ask();
    m_waitDialog = nullptr;
}

void TfrmSetting::runEMailTest() {
    // Offline, the failure is reported at once and the runner is not called.
    if (!m_context.online()) {
        finishEMailTest(makeError("no network connection", kNoNetworkFailure));
        return;
    }
    // A result that arrives after a newer test started, or after this screen is
    // gone, is dropped.
    QPointer<TfrmSetting> self(this);
    // The test uses the edited, unapplied fields, so it checks what the screen shows.
    m_context.mailRunner.testLogin(mailServerOf(editedSettings().system),
                                   [self, number = m_testNumber](const Result<void>& outcome) {
                                       // The QPointer is null once the screen is destroyed, and
                                       // the number differs once a newer test has started.
                                       if (self && self->m_testNumber == number) {
                                           self->finishEMailTest(outcome);
                                       }
                                   });
}

void TfrmSetting::finishEMailTest(const Result<void>& outcome) {
    if (!outcome) {
        WriteLog("E-mail test failed: %s", outcome.error().message.c_str());
        // Kept for showTestResult, which shows it later through the deferred dialog.
        m_testFailure = testFailureText(m_context.language, outcome.error());
    } else {
        WriteLog("E-mail test succeeded.");
    }
    // A cancelled test is only logged; no result dialog is requested.
    if (m_context.deferredDialogs.code() == kDeferredEMailTestCancelled) {
        return;
    }
    m_context.requestDeferredDialog(outcome ? kDeferredEMailTestSucceeded
                                            : kDeferredEMailTestFailed);
    // Null when the result arrives after the wait dialog has closed.
    if (m_waitDialog) {
        m_waitDialog->accept();
    }
}

void TfrmSetting::showTestResult(bool succeeded) {
    if (succeeded) {
        PromptDialog(kTestEMailOk, m_context.language, this).ask();
    } else {
        // The failure text fills the placeholder of the failure prompt.
        PromptDialog(kTestEMailFail, m_context.language, this).ask({str(m_testFailure)});
    }
}

}  // namespace lodestack::corvath
