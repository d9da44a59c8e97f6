/*
 * Lets the operator move files and folders from a folder tree into a source list, counts what they
 * hold and starts an archive job from the result. Each add or remove runs a count through the
 * calculating dialog and keeps a running file count and byte total, with per-entry totals so a
 * folder added later does not count its contents twice. updateSizeDisplay turns the byte total
 * into disc figures and stores the disc count that jobRequest reads. refreshButtons gates the add,
 * remove, clear and start buttons on the tree selection, list selection, sources and device.
 * startJob logs the request, keeps it as the last job and hands it to the callback set by
 * setJobStarter.
 */
#include "app/archive/screen/archive_form.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/archive/screen/archive_prompts.h"
#include "app/archive/screen/burn_setting_dialog.h"
#include "app/archive/screen/calculating_dialog.h"
#include "app/archive/screen/folder_tree.h"
#include "app/archive/screen/size_display.h"
#include "app/core/language/text_loader.h"
#include "app/core/log/log_writer.h"

namespace lodestack::corvath {

namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Used for labels whose text the form fills in itself; they carry kLanguageSkipProperty.
QLabel* valueLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setProperty(kLanguageSkipProperty, true);
    return label;
}

QPushButton* namedButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    return button;
}

// The icon comes from the parent's current style.
QToolButton* listButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setProperty(kLanguageHintProperty, true);
    button->setIcon(parent->style()->standardIcon(icon));
    return button;
}

// Controls made with the form as parent are re-parented into the box, and the layout installed on
// the box places them in the given direction.
QGroupBox* group(QWidget* parent, const char* name, std::initializer_list<QWidget*> controls,
                 QBoxLayout::Direction direction = QBoxLayout::LeftToRight) {
    auto* box = new QGroupBox(parent);
    box->setObjectName(name);
    auto* layout = new QBoxLayout(direction, box);
    for (QWidget* control : controls) {
        control->setParent(box);
        layout->addWidget(control);
    }
    return box;
}

}  // namespace

// The saved device name is read once here, and so are the optical mount points: mounts that appear
// later are not hidden in the tree. build() must run before the dialogs and before
// m_tree->rebuild(), because it creates m_tree and the buttons that refreshButtons enables. The
// disc type dialog gets this form as its DiscTypeHost.
ArchiveForm::ArchiveForm(ArchiveFormContext context, QWidget* parent)
    : QWidget(parent),
      m_context(std::move(context)),
      m_savedDeviceName(m_context.settingsFile.readArchiveDevice()),
      m_opticalMounts(opticalMountPoints()) {
    setObjectName("TfrmArchive");
    build();
    m_calculating = std::make_unique<CalculatingDialog>(m_context.language, this);
    m_burnSetting = std::make_unique<BurnSettingDialog>(m_context.language, this);
    m_selectDisc = std::make_unique<SelectDiscDialog>(m_context.language, m_context.settingsFile,
                                                      m_context.settings, *this, this);
    m_warnFileOver = std::make_unique<PromptDialog>(kWarnFileOverPrompt, m_context.language, this);
    m_clearSelectFile =
        std::make_unique<PromptDialog>(kClearSelectFilePrompt, m_context.language, this);
    m_warnFileSplit = std::make_unique<WarnFileSplitDialog>(m_context.language, this);
    m_tree->rebuild();
    refreshButtons();
}

ArchiveForm::~ArchiveForm() = default;

void ArchiveForm::build() {
    m_projectName = valueLabel(this, "stProjectName");
    // At this point m_jobName still holds kDefaultJobName; editJobSettings updates the label
    // later.
    m_projectName->setText(qs(m_jobName));
    auto* settingsButton = namedButton(this, "btnBurnSetting");
    m_startButton = namedButton(this, "btnStartBurn");
    m_deviceLabel = valueLabel(this, "stSelectDevice");
    auto* deviceButton = namedButton(this, "btnSelectDevice");
    m_discType = valueLabel(this, "stDiscType");
    auto* discButton = namedButton(this, "btnDiscType");
    connect(settingsButton, &QPushButton::clicked, this, &ArchiveForm::editJobSettings);
    connect(m_startButton, &QPushButton::clicked, this, &ArchiveForm::startJob);
    connect(deviceButton, &QPushButton::clicked, this, &ArchiveForm::chooseDevice);
    connect(discButton, &QPushButton::clicked, this, &ArchiveForm::chooseDiscType);

    // The project group takes 2 parts of the width and the device and disc type column takes 3.
    auto* top = new QHBoxLayout;
    // One above the other: the buttons' texts are long in some languages.
    top->addWidget(group(this, "gbProject", {m_projectName, settingsButton, m_startButton},
                         QBoxLayout::TopToBottom),
                   2);
    auto* right = new QVBoxLayout;
    right->addWidget(group(this, "gbSelectDevice", {m_deviceLabel, deviceButton}));
    right->addWidget(group(this, "gbDiscType", {m_discType, discButton}));
    top->addLayout(right, 3);

    m_fill = new QProgressBar(this);
    m_fill->setObjectName("pbFilePos");
    // The range 0–100 matches lastDiscPercent, which updateSizeDisplay puts into the bar.
    m_fill->setRange(0, 100);
    m_fileSize = valueLabel(this, "stFileSize");
    m_calcFileSize = valueLabel(this, "stCalcFileSize");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_calcFileSize, 1);
    bottom->addWidget(m_fill, 1);
    bottom->addWidget(m_fileSize);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buildSourceArea(), 1);
    layout->addLayout(bottom);
}

QWidget* ArchiveForm::buildSourceArea() {
    auto* area = new QWidget(this);
    // The tree asks isHiddenInTree for each path, so optical mounts and anything the source list
    // already covers are left out of it.
    m_tree = new FolderTree(
        m_context.homeFolder, [this](const std::string& path) { return isHiddenInTree(path); },
        area);
    m_list = new QListWidget(area);
    m_list->setObjectName("lbFileFolder");
    // Several list entries can be chosen at once for removeSelected.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);  // long paths stay whole
    m_add = listButton(area, "sbAddFile", QStyle::SP_ArrowRight);
    m_remove = listButton(area, "sbRemoveFile", QStyle::SP_ArrowLeft);
    m_clear = listButton(area, "sbClearFile", QStyle::SP_TrashIcon);
    connect(m_add, &QToolButton::clicked, this, &ArchiveForm::addSelected);
    connect(m_remove, &QToolButton::clicked, this, &ArchiveForm::removeSelected);
    connect(m_clear, &QToolButton::clicked, this, &ArchiveForm::clearSources);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &ArchiveForm::refreshButtons);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &ArchiveForm::refreshButtons);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addWidget(m_clear);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_list, 1);
    return area;
}

bool ArchiveForm::isHiddenInTree(const std::string& path) const {
    // covers() decides whether a path lies under a listed entry, so an added folder also hides the
    // children below it.
    return m_opticalMounts.contains(path) || m_sources.covers(path);
}

void ArchiveForm::loadTexts() {
    loadControlTexts(this, "Archive", m_context.language);
}

JobSettings ArchiveForm::jobSettings() const {
    // The dialog builds the settings around the current job name.
    return m_burnSetting->settings(m_jobName);
}

std::string ArchiveForm::chosenSpeed() const {
    return m_selectDisc->chosenSpeed();
}

ArchiveJobRequest ArchiveForm::jobRequest() const {
    const Settings& settings = m_context.settings.current();
    const JobSettings job = jobSettings();
    ArchiveJobRequest request;
    // The order matters: fillFromSettings fills its fields first, and the speed is then
    // overwritten with the disc type dialog's choice. estimatedDiscs is the disc count from the
    // last updateSizeDisplay, not a new count.
    request.jobName = job.jobName;
    request.sources = m_sources.entries();
    request.device = m_device;
    request.deviceLabel = deviceLabel();
    request.discType = settings.discType;
    fillFromSettings(request, settings, m_context.settingsFile.paths().dataFolder);
    request.speed = chosenSpeed();  // the disc type dialog's choice for this job
    request.copies = job.copies;
    request.verify = job.verify;
    request.writeIndex = job.writeIndex;
    request.noteLines = job.noteLines;
    request.fileCount = m_fileCount;
    request.totalBytes = m_totalBytes;
    request.estimatedDiscs = static_cast<int>(m_discCount);
    return request;
}

// ---- counting -------------------------------------------------------------

std::optional<SelectionCount> ArchiveForm::calculate(const std::vector<std::string>& paths,
                                                     bool cancelAllowed) {
    CountLimits limits;
    // With splitting off, any single file larger than one disc is reported as fileTooLarge. With
    // splitting on, the limit is left at its default.
    if (!m_context.settings.current().burn.splitFunction) {
        limits.largestWholeFile = m_context.settings.discSizeBytes();
    }
    const SourceCounter walk(limits, m_calculating->cancelFlag());
    SelectionCount counted;
    // The worker lambda writes `counted` and run() returns only after it, so reading `counted`
    // below is ordered after the walk. The last lambda feeds the dialog the number of files seen
    // so far.
    const bool finished = m_calculating->run(
        [&](const std::atomic<bool>& cancelled) {
            counted = countSelection(paths, walk, cancelled);
        },
        cancelAllowed, [&] { return walk.filesSeen(); });
    // A closed dialog and a cancelled walk both give no result, and callers then change nothing.
    if (!finished || counted.cancelled) {
        return std::nullopt;
    }
    return counted;
}

void ArchiveForm::addSelected() {
    // Add stays off while the count runs; every path out ends in refreshButtons, which turns it
    // back on for a non-empty tree selection.
    m_add->setEnabled(false);
    const auto candidates = m_sources.newcomers(m_tree->selectedPaths());
    if (candidates.empty()) {  // everything chosen is listed already
        refreshButtons();
        return;
    }
    const auto counted = calculate(candidates, true);
    if (counted && counted->totals.fileTooLarge) {
        // Declining the split prompt adds nothing at all, not even the entries that fit.
        if (m_warnFileOver->ask() != DialogAnswer::Ok) {
            refreshButtons();
            return;
        }
        turnSplittingOn();
        WriteLog("File Splitting is enabled.");
    }
    if (counted) {
        // add() returns the listed entries that the new folders swallow, and their stored share is
        // taken off first. For example, /a/x is listed with 3 files and /a is then added with 10:
        // the 3 are subtracted and the 10 added, so the total is 10, not 13.
        for (const auto& swallowed : m_sources.add(counted->found)) {
            const auto share = m_entryTotals.extract(swallowed);
            // An empty node means the swallowed path had no recorded totals.
            if (!share.empty()) {
                subtractTotals(share.mapped());
            }
        }
        // found and perPath run in parallel: index i of one belongs to index i of the other.
        for (std::size_t i = 0; i < counted->found.size(); ++i) {
            m_entryTotals[counted->found[i]] = counted->perPath[i];
        }
        m_tree->clearSelection();
        m_tree->removePaths(counted->found);
        m_fileCount += counted->totals.files;
        m_totalBytes += counted->totals.bytes;
        showSourceList();
        updateSizeDisplay();
    }
    refreshButtons();
}

void ArchiveForm::removeSelected() {
    m_remove->setEnabled(false);
    std::vector<std::string> chosen;
    // The path is read back from the raw bytes in UserRole, not from the shown text, so it matches
    // the stored entry exactly.
    for (const QListWidgetItem* item : m_list->selectedItems()) {
        chosen.push_back(item->data(Qt::UserRole).toByteArray().toStdString());
    }
    if (!chosen.empty()) {
        // The removed entries are counted again as they are now, and that current count, not the
        // totals recorded when they were added, is what gets subtracted.
        if (const auto counted = calculate(chosen, true)) {
            takeOutOfList(*counted);
        }
    }
    refreshButtons();
}

// Entries that no longer exist stay listed: the operator sees what is missing.
void ArchiveForm::takeOutOfList(const SelectionCount& counted) {
    // The entries leave the list, their recorded shares and the running totals; the tree shows
    // them again.
    m_sources.remove(counted.found);
    for (const auto& path : counted.found) {
        m_entryTotals.erase(path);
    }
    m_tree->putBack(counted.found);
    subtractTotals(counted.totals);
    showSourceList();
    updateSizeDisplay();
}

void ArchiveForm::subtractTotals(const CountTotals& totals) {
    // The amounts are clamped, so a total that has grown on disk since it was counted cannot wrap
    // the unsigned values: 5 files less 7 gives 0.
    m_fileCount -= std::min(m_fileCount, totals.files);
    m_totalBytes -= std::min(m_totalBytes, totals.bytes);
}

void ArchiveForm::clearSources() {
    // Nothing is cleared unless the operator confirms.
    if (m_clearSelectFile->ask() != DialogAnswer::Ok) {
        return;
    }
    m_sources.clear();
    m_entryTotals.clear();
    m_fileCount = 0;
    m_totalBytes = 0;
    // A full rebuild lets every path that was hidden as a source appear in the tree again.
    m_tree->rebuild();
    showSourceList();
    updateSizeDisplay();
    refreshButtons();
    WriteLog("Delete all selected objects.");
}

// Every entry again, after a smaller disc or a settings change: files may now be
// larger than one disc. The totals stay as they are.
void ArchiveForm::recountAll() {
    // The count cannot be cancelled here, and if nothing is too large nothing changes.
    const auto counted = calculate(m_sources.entries(), false);
    if (!counted || !counted->totals.fileTooLarge) {
        return;
    }
    if (m_warnFileSplit->ask() == WarnFileSplitDialog::Choice::EnableSplitting) {
        turnSplittingOn();
    } else {
        // `found` holds every entry that was counted, so declining takes all of them out of the
        // list, not only the oversized ones.
        takeOutOfList(*counted);
    }
    refreshButtons();
}

void ArchiveForm::turnSplittingOn() {
    m_context.settings.turnSplittingOn();
}

// ---- display --------------------------------------------------------------

void ArchiveForm::showSourceList() {
    // The list is rebuilt from scratch, so any selection in it is lost.
    m_list->clear();
    for (const auto& path : m_sources.entries()) {
        auto* item = new QListWidgetItem(qs(path), m_list);
        item->setData(Qt::UserRole, QByteArray::fromStdString(path));
    }
}

void ArchiveForm::updateSizeDisplay() {
    // The capacity is given in MB; the count text is built from the language text for
    // Archive.stCalcFileSize.
    const auto figures = sizeFigures(
        m_totalBytes, static_cast<std::uint64_t>(m_context.settings.currentCapacityMb()));
    m_fileSize->setText(qs(fillText(figures)));
    m_fill->setValue(figures.lastDiscPercent);
    m_calcFileSize->setText(
        qs(countText(m_context.language.text("Archive.stCalcFileSize"), m_fileCount, figures)));
    // This stored disc count is what jobRequest and the start log report.
    m_discCount = figures.discs;
}

std::string ArchiveForm::deviceLabel() const {
    // An empty DeviceRecord, such as the nullptr set by clearSelectedDevice, shows the language's
    // "deselect" text.
    return m_device ? displayText(*m_device) : m_context.language.text("Archive.deselect");
}

void ArchiveForm::setSelectedDevice(DeviceRecord device) {
    m_device = std::move(device);
    refreshDeviceDisplay();
}

void ArchiveForm::refreshDeviceDisplay() {
    m_deviceLabel->setText(qs(deviceLabel()));
    refreshButtons();
}

void ArchiveForm::refreshButtons() {
    m_add->setEnabled(!m_tree->selectedItems().isEmpty());
    m_remove->setEnabled(!m_list->selectedItems().isEmpty());
    m_clear->setEnabled(!m_sources.empty());
    // Start needs both a device and at least one source; startJob checks the same two conditions
    // again.
    m_startButton->setEnabled(m_device && !m_sources.empty());
}

void ArchiveForm::refillDiscTypes() {
    m_selectDisc->fill();
    setDiscTypeLabel(m_selectDisc->labelText());
}

void ArchiveForm::setDiscTypeLabel(const std::string& label) {
    m_discType->setText(qs(label));
}

void ArchiveForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The disc types are filled only on the first show, while the label is still empty; later
    // refills come through refillDiscTypes.
    if (m_discType->text().isEmpty()) {
        refillDiscTypes();
    }
    loadTexts();
    updateSizeDisplay();  // also after a language change
    refreshDeviceDisplay();
    setDiscTypeLabel(m_selectDisc->labelText());
    if (m_recalculateOnShow) {
        m_recalculateOnShow = false;
        // After the screen is up: the counting dialog needs a shown parent.
        QMetaObject::invokeMethod(this, &ArchiveForm::recountAll, Qt::QueuedConnection);
    }
}

// ---- the buttons of the groups -------------------------------------------------

void ArchiveForm::chooseDevice() {
    // No chooser, a cancelled choice or an empty record leaves the current device unchanged.
    if (!m_chooseDevice) {
        return;
    }
    auto chosen = m_chooseDevice();
    if (!chosen || !*chosen) {
        return;
    }
    setSelectedDevice(std::move(*chosen));
    m_savedDeviceName = m_device->name;
    // If storing the device name fails, the failure is only logged: the selection in this form
    // stays in effect.
    if (auto written = m_context.settingsFile.writeArchiveDevice(m_device->name); !written) {
        WriteLog("Burning device could not be stored: %s", written.error().message.c_str());
    }
    WriteLog("Burning device is set: %s", deviceLabel().c_str());
}

void ArchiveForm::editJobSettings() {
    // edit() changes m_jobName in place, and the label is updated only when it reports a change.
    if (m_burnSetting->edit(m_jobName)) {
        m_projectName->setText(qs(m_jobName));
    }
}

void ArchiveForm::chooseDiscType() {
    m_selectDisc->choose();
}

void ArchiveForm::startJob() {
    if (!m_device || m_sources.empty()) {
        return;
    }
    const auto request = jobRequest();
    // A capacity of 1 is passed only to get sizeMb for the log line; the disc count logged is the
    // stored estimate.
    const auto figures = sizeFigures(m_totalBytes, 1);
    WriteLog("Prepare to burning...");
    WriteLog("Job: %s", request.jobName.c_str());
    WriteLog("Device: %s", request.deviceLabel.c_str());
    WriteLog("Disc Type: %s X %d, %s", m_discType->text().toStdString().c_str(),
             request.estimatedDiscs, request.speed.c_str());
    WriteLog("Copies: %d, Size: %s MB (%s files)", request.copies,
             groupDigits(static_cast<std::int64_t>(figures.sizeMb)).c_str(),
             groupDigits(static_cast<std::int64_t>(m_fileCount)).c_str());
    // m_lastJob is set before the starter runs, so the job's result window can read it.
    m_lastJob = request;
    if (m_startJob) {
        m_startJob(request);
    }
}

}  // namespace lodestack::corvath
