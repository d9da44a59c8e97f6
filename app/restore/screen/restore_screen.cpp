/*
 * The restore screen builds its controls in code, fills them from the stored restore options and
 * connects each button to a handler, while also serving as the UI and host ports that its
 * RestoreJob calls back into. The constructor creates the disc list link and the retry runner
 * before the job, because the job's ports hold references to them, to this widget and to the
 * clock. applyModeRules runs again after every change of mode, device, folder or job state and
 * decides which path controls and whether the start button are enabled. Prompts are created on
 * first use and cached by name, and ask records which one is open so acceptOpenPrompt can click
 * its first button. The result window opens later through the main form's deferred dialog queue.
 */
#include "app/restore/screen/restore_screen.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/core/dialogs/dialog_look.h"
#include "app/core/dialogs/prompt_dialog.h"
#include "app/core/language/text_loader.h"
#include "app/core/log/log_writer.h"
#include "app/core/mainwindow/main_form.h"
#include "app/restore/screen/disc_list_link.h"
#include "app/restore/screen/restore_prompts.h"
#include "app/restore/screen/restore_result_window.h"
#include "app/restore/screen/retry_progress.h"

namespace lodestack::corvath {

namespace {

// Creates a child control under parent with the given object name; only when a language key is
// passed is it stored in kLanguageKeyProperty, so controls built without one carry no key.
template <class Control>
Control* control(const char* name, QWidget* parent, const char* languageKey = nullptr) {
    auto* made = new Control(parent);
    made->setObjectName(name);
    if (languageKey != nullptr) {
        made->setProperty(kLanguageKeyProperty, languageKey);
    }
    return made;
}

// Converts by explicit length because a string_view need not end in a null character; used to
// compare prompt names with dialog object names.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Only the first component is checked: for "/media/usb/out", find gives 6 and top is "/media",
// which must be an existing directory. With no second slash, as in "/data", find gives npos and
// the whole string is kept; "/" alone gives a top of size 1 and is refused, as is any relative
// path. The error_code overload keeps is_directory from throwing.
bool destinationPlaceExists(const std::string& destination) {
    if (!destination.starts_with('/')) {
        return false;
    }
    const auto end = destination.find('/', 1);
    const std::string top = destination.substr(0, end);
    std::error_code error;
    return top.size() > 1 && std::filesystem::is_directory(top, error);
}

TfrmRestore::TfrmRestore(RestoreScreenContext context, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)) {
    setObjectName("TfrmRestore");
    const Language& language = m_context.language;
    // The lambdas capture a reference to the context's Language, so that object must stay alive as
    // long as these helpers.
    m_discList = std::make_unique<DiscListLink>(
        m_context.programFolder, [&language] { return language.text("Restore.frmDiscList"); });
    m_retry = std::make_unique<RetryProgressRunner>(this, language, discfs::openDisc);
    // Built last because RestorePorts takes references to m_discList and m_retry, which must
    // already exist.
    m_job = std::make_unique<RestoreJob>(
        RestorePorts{*this, m_context.launcher, m_clock, m_context.drives, *this, *m_discList,
                     *m_retry, [&language](std::string_view key) { return language.text(key); },
                     [](const std::string& line) { WriteLog("%s", line.c_str()); }});
    m_result = new TfrmRestoreRunResult(language, this);
    // The default chooser opens the folder dialog at the current destination; setFolderChooser
    // replaces it.
    m_chooseFolder = [this] {
        return QFileDialog::getExistingDirectory(
            this, languageText(m_context.language, "Restore.stSpecialPath"), m_destination->text());
    };
    // Order matters: readOptions fills controls that buildControls creates, and applyModeRules
    // then enables them to match the loaded mode.
    buildControls();
    readOptions();
    applyModeRules();
    // showResultLater only posts kDeferredRestoreResult; the main form later runs this action,
    // which opens the modal result window.
    m_context.mainForm.deferredDialogs().setAction(kDeferredRestoreResult,
                                                   [this] { showResult(); });
}

TfrmRestore::~TfrmRestore() = default;

void TfrmRestore::buildControls() {
    auto* deviceGroup = control<QGroupBox>("gbSelectDevice", this, "Archive.gbSelectDevice");
    m_deviceLabel = control<QLabel>("stSelectDevice", deviceGroup);
    // Its text comes from refreshDeviceDisplay instead of a language key.
    m_deviceLabel->setProperty(kLanguageSkipProperty, true);
    m_selectDevice =
        control<QPushButton>("btnSelectDevice", deviceGroup, "Archive.btnSelectDevice");
    m_start = control<QPushButton>("btnStartRestore", deviceGroup);
    m_start->setProperty(kLanguageSkipProperty, true);
    // Stays disabled until applyModeRules sees a device.
    m_start->setEnabled(false);
    auto* deviceRow = new QHBoxLayout(deviceGroup);
    deviceRow->addWidget(m_deviceLabel, 1);
    deviceRow->addWidget(m_selectDevice);
    deviceRow->addWidget(m_start);

    auto* modeGroup = control<QGroupBox>("gbRestoreMode", this);
    m_oldPath = control<QRadioButton>("rbOldPath", modeGroup);
    m_specialPath = control<QRadioButton>("rbSpecialPath", modeGroup);
    m_destination = control<QLineEdit>("edSpecialPath", modeGroup);
    // Read-only, so only readOptions and onChangeFolder change the destination text.
    m_destination->setReadOnly(true);
    m_destination->setProperty(kLanguageSkipProperty, true);
    m_change = control<QPushButton>("btnChange", modeGroup, "Archive.btnDiscType");
    m_discTitle = control<QCheckBox>("cbDiscTitle", modeGroup);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_specialPath);
    pathRow->addWidget(m_destination, 1);
    pathRow->addWidget(m_change);
    auto* modeLayout = new QVBoxLayout(modeGroup);
    modeLayout->addWidget(m_oldPath);
    modeLayout->addLayout(pathRow);
    modeLayout->addWidget(m_discTitle);

    auto* fileGroup = control<QGroupBox>("gbFileSetting", this);
    m_overWrite = control<QRadioButton>("rbOverWrite", fileGroup);
    m_newName = control<QRadioButton>("rbNewName", fileGroup);
    m_noCopy = control<QRadioButton>("rbNoCopy", fileGroup);
    auto* fileLayout = new QHBoxLayout(fileGroup);
    fileLayout->addWidget(m_overWrite);
    fileLayout->addWidget(m_newName);
    fileLayout->addWidget(m_noCopy);

    auto* statusGroup = control<QGroupBox>("gbStatus", this);
    m_record = control<QPlainTextEdit>("meRecord", statusGroup);
    m_record->setReadOnly(true);
    m_record->setProperty(kLanguageSkipProperty, true);
    (new QVBoxLayout(statusGroup))->addWidget(m_record);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(deviceGroup);
    layout->addWidget(modeGroup);
    layout->addWidget(fileGroup);
    layout->addWidget(statusGroup, 1);

    connect(m_start, &QPushButton::clicked, this, &TfrmRestore::onStartButton);
    connect(m_selectDevice, &QPushButton::clicked, this, &TfrmRestore::onSelectDevice);
    connect(m_change, &QPushButton::clicked, this, &TfrmRestore::onChangeFolder);
    connect(m_oldPath, &QRadioButton::clicked, this, &TfrmRestore::applyModeRules);
    connect(m_specialPath, &QRadioButton::clicked, this, &TfrmRestore::applyModeRules);
    connect(m_overWrite, &QRadioButton::clicked, this, &TfrmRestore::onOverWrite);
    // Remembering the last accepted choice lets onOverWrite put it back when the overwrite warning
    // is declined.
    connect(m_newName, &QRadioButton::clicked, this, [this] { m_lastFileSetting = m_newName; });
    connect(m_noCopy, &QRadioButton::clicked, this, [this] { m_lastFileSetting = m_noCopy; });
}

void TfrmRestore::readOptions() {
    const RestoreOptions options = m_context.settings.loadRestoreOptions();
    m_savedDeviceName = options.device;
    // Default for a stored value that matches no case of the switch.
    m_lastFileSetting = m_newName;
    // Raised around the selection so that restoring a stored OverWrite does not ask for the
    // overwrite warning; selectFileSetting clears it for OverWrite and the next line clears it
    // otherwise.
    m_suppressWarning = true;
    switch (options.fileSetting) {
        case FileSetting::OverWrite:
            selectFileSetting(m_overWrite);  // read from the file: no warning
            break;
        case FileSetting::NoCopyFile:
            selectFileSetting(m_noCopy);
            break;
        case FileSetting::ChangeNewFile:
            selectFileSetting(m_newName);
            break;
    }
    m_suppressWarning = false;
    m_destination->setText(QString::fromStdString(options.restorePath.string()));
    (options.mode == RestoreMode::SpecialPath ? m_specialPath : m_oldPath)->setChecked(true);
    m_discTitle->setChecked(options.createDiscFolder);
}

void TfrmRestore::saveOptions() {
    RestoreOptions options;
    options.mode = m_specialPath->isChecked() ? RestoreMode::SpecialPath : RestoreMode::OldPath;
    options.createDiscFolder = m_discTitle->isChecked();
    // With neither OverWrite nor NoCopyFile checked, ChangeNewFile is stored.
    options.fileSetting = m_overWrite->isChecked() ? FileSetting::OverWrite
                          : m_noCopy->isChecked()  ? FileSetting::NoCopyFile
                                                   : FileSetting::ChangeNewFile;
    options.restorePath = m_destination->text().toStdString();
    // A failed store is only logged; the screen keeps its current settings.
    if (auto stored = m_context.settings.storeRestoreOptions(options); !stored) {
        WriteLog("Restore options not saved: %s", stored.error().message.c_str());
    }
}

void TfrmRestore::showEvent(QShowEvent* event) {
    // Texts are reloaded on every show, and refreshDeviceDisplay also reapplies the enable rules.
    loadTexts();
    refreshDeviceDisplay();
    QWidget::showEvent(event);
}

void TfrmRestore::loadTexts() {
    loadControlTexts(this, "Restore", m_context.language);
    // Runs after loadControlTexts because the start button carries no language key and gets its
    // text only here.
    showStartText(jobRunning());
}

// The start button says what it does now; its mnemonic avoids the screen's other keys.
void TfrmRestore::showStartText(bool running) {
    m_start->setText(languageText(
        m_context.language, running ? "Restore.frmRestoreEndWork" : "Restore.btnStartRestore"));
    assignMnemonics({m_selectDevice, m_change, m_start});
    fitButtons({m_start});
}

// --- Device ------------------------------------------------------------------

std::string TfrmRestore::deviceLabel() const {
    return m_deviceLabel->text().toStdString();
}

void TfrmRestore::setSelectedDevice(DeviceRecord device) {
    m_device = std::move(device);
    refreshDeviceDisplay();
}

void TfrmRestore::clearSelectedDevice() {
    m_device.reset();
    refreshDeviceDisplay();
}

void TfrmRestore::refreshDeviceDisplay() {
    // With no device the label shows the "Archive.deselect" text; with one, its name becomes what
    // savedDeviceName returns.
    if (!m_device) {
        m_deviceLabel->setText(languageText(m_context.language, "Archive.deselect"));
    } else {
        if (m_savedDeviceName != m_device->name) {
            m_savedDeviceName = m_device->name;
        }
        m_deviceLabel->setText(QString::fromStdString(displayText(*m_device)));
    }
    applyModeRules();
}

void TfrmRestore::onSelectDevice() {
    // An empty chooseDevice gives nullopt; a chosen record that tests false is ignored as well.
    const auto chosen = m_context.chooseDevice ? m_context.chooseDevice() : std::nullopt;
    if (!chosen || !*chosen) {
        return;
    }
    m_device = *chosen;
    refreshDeviceDisplay();
    // A failed write is only logged; the device stays selected for this session.
    if (auto written = m_context.settings.writeRestoreDevice(m_device->name); !written) {
        WriteLog("Restore device not saved: %s", written.error().message.c_str());
    }
    WriteLog("Restore device is set: %s", m_device->name.c_str());
}

// --- Options -----------------------------------------------------------------

void TfrmRestore::applyModeRules() {
    const bool running = jobRunning();
    const bool special = m_specialPath->isChecked();
    // The destination, change button and disc title box are usable only in special path mode and
    // only while no job runs.
    for (QWidget* pathControl :
         {static_cast<QWidget*>(m_destination), static_cast<QWidget*>(m_change),
          static_cast<QWidget*>(m_discTitle)}) {
        pathControl->setEnabled(special && !running);
    }
    // While a job runs the start button is left alone because it serves as the abort button then.
    if (!running) {
        // Start needs a device, and in special path mode a non-empty destination too: special mode
        // with an empty field keeps it disabled.
        m_start->setEnabled(m_device && (!special || !m_destination->text().isEmpty()));
    }
}

void TfrmRestore::onChangeFolder() {
    // A cancelled dialog returns an empty string.
    const QString folder = m_chooseFolder();
    // A folder that cannot be written is refused without a message.
    if (folder.isEmpty() || ::access(folder.toLocal8Bit().constData(), W_OK) != 0) {
        return;
    }
    m_destination->setText(folder);
    // The destination is now non-empty, so only a device is still required.
    m_start->setEnabled(static_cast<bool>(m_device));
}

void TfrmRestore::onOverWrite() {
    // A raised flag is consumed and the click is accepted without the warning.
    if (m_suppressWarning) {
        m_suppressWarning = false;
        return;
    }
    // The click is undone first; on Ok the choice becomes OverWrite, otherwise the previous choice
    // is checked again below.
    m_overWrite->setChecked(false);
    if (ask("TfrmWarnCover", {}) == DialogAnswer::Ok) {
        m_lastFileSetting = m_overWrite;
        // Raised so a later overwrite click is not warned again; selectFileSetting below clears it
        // when it selects OverWrite.
        m_suppressWarning = true;
    }
    selectFileSetting(m_lastFileSetting);
}

void TfrmRestore::selectFileSetting(QRadioButton* button) {
    m_lastFileSetting = button;
    button->setChecked(true);
    if (button == m_overWrite) {
        m_suppressWarning = false;  // the selection consumed it
    }
}

// --- Start and end -----------------------------------------------------------

void TfrmRestore::onStartButton() {
    if (jobRunning()) {
        // Disabled only when the abort request is taken, so it cannot be repeated; jobStateChanged
        // enables it again.
        if (m_job->requestAbort()) {
            m_start->setEnabled(false);
        }
        return;
    }
    startJob();
}

void TfrmRestore::startJob() {
    // The settings are logged before any check, so a refused start still leaves its settings in
    // the log.
    WriteLog("Prepare to restore...");
    const bool special = m_specialPath->isChecked();
    const std::string destination = m_destination->text().toStdString();
    if (special) {
        WriteLog("Mode: Path Selecting Mode");
        WriteLog("Destination: %s", destination.c_str());
        WriteLog("Subfolder: %s", m_discTitle->isChecked() ? "Yes" : "No");
    } else {
        WriteLog("Mode: Index Mode");
    }
    WriteLog("%s", m_overWrite->isChecked() ? "Overwrite: Overwrite existing file"
                   : m_newName->isChecked() ? "Overwrite: Rename and keep both files"
                                            : "Overwrite: Keep existing files");
    // An empty special destination is not checked here; applyModeRules normally keeps start
    // disabled in that case.
    if (special && !destination.empty() && !destinationPlaceExists(destination)) {
        ask("TfrmErrPathNoExist", {});
        return;
    }
    if (!m_device) {
        return;
    }
    RestoreJobOptions options;
    options.mode = special ? RestoreMode::SpecialPath : RestoreMode::OldPath;
    options.discTitleFolder = m_discTitle->isChecked();
    options.destination = destination;
    options.fileSetting = m_overWrite->isChecked() ? FileSetting::OverWrite
                          : m_noCopy->isChecked()  ? FileSetting::NoCopyFile
                                                   : FileSetting::ChangeNewFile;
    options.temporaryFolder = m_context.settings.temporaryFolder();
    // The memo is cleared so it shows only this job's record.
    m_record->clear();
    m_job->start(options, *m_device);
}

void TfrmRestore::jobStateChanged(bool running) {
    showStartText(running);
    // Device and option buttons are locked while a job runs; the path controls follow
    // applyModeRules.
    for (QWidget* option : std::initializer_list<QWidget*>{m_selectDevice, m_oldPath, m_specialPath,
                                                           m_overWrite, m_newName, m_noCopy}) {
        option->setEnabled(!running);
    }
    applyModeRules();
    // Enabled in both states: as start when idle and as abort while running, undoing the disable
    // from onStartButton.
    m_start->setEnabled(true);
}

void TfrmRestore::showResult() {
    m_result->showSummary(m_job->summary());
    // exec blocks until the window closes, and only then is the job told to finish.
    m_result->exec();
    m_job->finish();
}

// --- What the driver asks ----------------------------------------------------

PromptDialog& TfrmRestore::prompt(std::string_view name) {
    // The map's std::less<> comparator allows lookup by string_view without building a string.
    const auto found = m_prompts.find(name);
    if (found != m_prompts.end()) {
        return *found->second;
    }
    const auto prompt = std::find_if(kRestorePrompts.begin(), kRestorePrompts.end(),
                                   [&](const PromptSpec& entry) { return entry.name == name; });
    // Parented to the screen, so Qt deletes the cached dialogs with it.
    auto* dialog = new PromptDialog(*prompt, m_context.language, this);
    m_prompts.emplace(std::string(name), dialog);
    return *dialog;
}

DialogAnswer TfrmRestore::ask(std::string_view dialogName,
                              const std::vector<std::string>& textArguments) {
    PromptDialog& dialog = prompt(dialogName);
    // The outer prompt is saved and restored afterwards, so a nested ask leaves m_openPrompt
    // pointing at the dialog still open.
    PromptDialog* outer = std::exchange(m_openPrompt, &dialog);
    const DialogAnswer answer = dialog.ask(textArguments);
    m_openPrompt = outer;
    return answer;
}

void TfrmRestore::acceptOpenPrompt() {
    if (m_openPrompt == nullptr) {
        return;
    }
    // The spec is found by matching its name with the open dialog's object name, and its first
    // button is clicked if the dialog has a button of that name.
    const auto prompt = std::find_if(
        kRestorePrompts.begin(), kRestorePrompts.end(),
        [&](const PromptSpec& entry) { return qs(entry.name) == m_openPrompt->objectName(); });
    if (auto* positive = m_openPrompt->button(prompt->buttons[0].name)) {
        positive->click();
    }
}

void TfrmRestore::memo(const std::string& line) {
    m_record->appendPlainText(QString::fromStdString(line));
}

bus::Handle TfrmRestore::windowHandle() const {
    // 0 when the main form has no endpoint handle.
    return m_context.mainForm.endpointHandle().value_or(0);
}

std::string TfrmRestore::windowCaption() const {
    return kMainCaption;
}

void TfrmRestore::showResultLater() {
    m_context.mainForm.requestDeferredDialog(kDeferredRestoreResult);
}

void TfrmRestore::setMediaArrivalCallback(MediaArrivalCallback callback) {
    m_context.mainForm.setMediaArrivalCallback(std::move(callback));
}

void TfrmRestore::clearMediaArrivalCallback() {
    m_context.mainForm.clearMediaArrivalCallback();
}

}  // namespace lodestack::corvath
