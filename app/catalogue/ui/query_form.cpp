/*
 * Job list window: it lists the job databases in the catalogue's database folder that match a
 * search mask, and acts on one selected job through buttons for details, delete, export and disc
 * check. Import and the two file searches work without a selection; the searches start sibling
 * programs through a SiblingLauncher. Prompts and detail windows go through a CataloguePrompts
 * object, which defaults to dialogs. The selected job is a copy held in m_selected; a selection in
 * the list sets it, and refresh and delete clear it. The window also opens a message endpoint: a
 * message with one string opens a job's details, and other string messages go to a running disc
 * check.
 */
#include "app/catalogue/ui/query_form.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/catalogue/model/catalogue_window.h"
#include "app/catalogue/model/job_files.h"
#include "app/catalogue/model/job_summary.h"
#include "app/catalogue/model/path_message.h"
#include "app/catalogue/ui/dialog_prompts.h"
#include "app/catalogue/ui/disc_check_dialog.h"
#include "app/catalogue/ui/sibling_launcher.h"
#include "app/core/language/text_loader.h"
#include "app/core/log/log_writer.h"
#include "platform/bus/qt/qt_endpoint.h"

namespace lodestack::catalogue {
namespace {

// Values stored on column 0 of each row: the job id, used to find the job and to remove its row,
// and the raw result, from which the result column's text is derived.
constexpr int kJobIdRole = Qt::UserRole;
constexpr int kResultRole = Qt::UserRole + 1;
constexpr int kResultColumn = 2;
// One width per column, and the array's size sets the column count: create time, name, result,
// disc type and number of discs.
constexpr std::array<int, 5> kColumnWidths{120, 140, 65, 65, 45};

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QPushButton* button(const char* name, QWidget* parent) {
    auto* created = new QPushButton(parent);
    created->setObjectName(name);
    return created;
}

}  // namespace

// When no prompts object is given, dialog prompts are created; they need the launcher, so the
// launcher is made first. The job buttons start disabled because nothing is selected yet.
QueryForm::QueryForm(CatalogueContext context, std::unique_ptr<CataloguePrompts> prompts,
                     QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_prompts(std::move(prompts)) {
    setObjectName("TfrmQuery");
    m_launcher = new SiblingLauncher(m_context.programFolder, this);
    if (!m_prompts) {
        m_prompts = std::make_unique<DialogPrompts>(this, m_context.language, *m_launcher);
    }
    buildControls();
    enableJobButtons(false);
    openEndpoint();
}

QueryForm::~QueryForm() = default;

void QueryForm::buildControls() {
    auto* group = new QGroupBox(this);
    group->setObjectName("gbJobList");
    auto* label = new QLabel(group);
    label->setObjectName("stJobSearch");
    m_search = new QLineEdit(group);
    m_search->setObjectName("edSearch");
    connect(m_search, &QLineEdit::returnPressed, this, &QueryForm::search);
    auto* searchButton = button("btnSearch", group);
    connect(searchButton, &QPushButton::clicked, this, &QueryForm::search);
    auto* findButton = button("btnFindFile", group);
    connect(findButton, &QPushButton::clicked, this, &QueryForm::findFiles);

    m_list = new QTreeWidget(group);
    m_list->setObjectName("lvQuery");
    m_list->setColumnCount(static_cast<int>(kColumnWidths.size()));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int column = 0; column < static_cast<int>(kColumnWidths.size()); ++column) {
        m_list->setColumnWidth(column, kColumnWidths[static_cast<std::size_t>(column)]);
    }
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &QueryForm::onSelectionChanged);
    // A double click opens details only for a row that is selected.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item->isSelected()) {
            showDetails();
        }
    });

    m_info = button("btnInfo", group);
    connect(m_info, &QPushButton::clicked, this, &QueryForm::showDetails);
    m_delete = button("btnDelete", group);
    connect(m_delete, &QPushButton::clicked, this, &QueryForm::deleteSelected);
    auto* refreshButton = button("btnRefresh", group);
    connect(refreshButton, &QPushButton::clicked, this, &QueryForm::refresh);
    auto* importButton = button("btnImport", group);
    connect(importButton, &QPushButton::clicked, this, &QueryForm::importDatabase);
    m_export = button("btnExport", group);
    connect(m_export, &QPushButton::clicked, this, &QueryForm::exportSelected);
    m_checkDisc = button("btnCheckDisc", group);
    connect(m_checkDisc, &QPushButton::clicked, this, &QueryForm::checkDisc);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(label);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(searchButton);
    searchRow->addWidget(findButton);
    auto* buttonRow = new QHBoxLayout;
    for (auto* each : {m_info, m_delete, refreshButton, importButton, m_export, m_checkDisc}) {
        buttonRow->addWidget(each);
    }
    buttonRow->addStretch();
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(searchRow);
    groupLayout->addWidget(m_list, 1);
    groupLayout->addLayout(buttonRow);
    (new QVBoxLayout(this))->addWidget(group);
}

std::string QueryForm::languageText(std::string_view key) const {
    return m_context.language.text(key);
}

void QueryForm::loadTexts() {
    corvath::loadControlTexts(this, "Query", m_context.language);
    updateResultTexts();
}

// The result column is a language text.
void QueryForm::updateResultTexts() {
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        auto* item = m_list->topLevelItem(row);
        // The key comes from the raw result stored in the row, and an empty key leaves the cell
        // blank; this runs on every text load, so a change of language updates the column.
        const auto key = listResultKey(item->data(0, kResultRole).toString().toStdString());
        item->setText(kResultColumn, key.empty() ? QString() : qs(languageText(key)));
    }
}

void QueryForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // takeJobListOutOfDate is called on every show, before m_loaded is checked; the list is
    // reloaded on the first show or when it reports the list stale, and otherwise only the texts
    // are reloaded.
    if (takeJobListOutOfDate() || !m_loaded) {
        refresh();
        m_loaded = true;
    } else {
        loadTexts();
    }
}

// With an empty box no search is marked, so refresh clears the box and lists every job with "*".
void QueryForm::search() {
    if (!m_search->text().isEmpty()) {
        m_searchPending = true;
    }
    refresh();
}

// m_searchPending chooses between the user's mask and the full list; it is reset here, so a later
// Refresh click lists everything and clears the box.
void QueryForm::refresh() {
    clearList();
    if (m_searchPending) {
        m_mask = searchMaskFor(m_search->text().toStdString());
        m_searchPending = false;
    } else {
        m_search->clear();
        m_mask = "*";
    }
    m_jobs.list(m_context.databaseFolder(), WildcardMask(m_mask));
    fillRows();
    // No row is selected after the refill, so the held job is dropped to match.
    m_selected.reset();
    loadTexts();
    enableJobButtons(false);
}

void QueryForm::clearList() {
    m_jobs.clear();
    m_list->clear();
}

void QueryForm::fillRows() {
    // Signals are blocked so that clearing and refilling send no selection change to
    // onSelectionChanged.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    QList<QTreeWidgetItem*> items;
    // Rows are built away from the widget and added in one call, instead of one insertion per job.
    items.reserve(static_cast<qsizetype>(m_jobs.jobs().size()));
    for (const auto& job : m_jobs.jobs()) {
        auto* item = new QTreeWidgetItem({qs(job.createTime), qs(job.jobName), QString(),
                                          qs(job.discType), QString::number(job.discs)});
        for (int column = 0; column < item->columnCount(); ++column) {
            item->setToolTip(column, item->text(column));  // names outgrow their column
        }
        item->setData(0, kJobIdRole, qs(job.jobId));
        item->setData(0, kResultRole, qs(job.result));
        items.append(item);
    }
    m_list->addTopLevelItems(items);
    updateResultTexts();
}

void QueryForm::removeRow(const std::string& jobId) {
    const QString id = qs(jobId);
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        if (m_list->topLevelItem(row)->data(0, kJobIdRole).toString() == id) {
            // takeTopLevelItem returns ownership of the item, so it is deleted here; only the
            // first matching row is removed.
            delete m_list->takeTopLevelItem(row);
            return;
        }
    }
}

void QueryForm::onSelectionChanged() {
    const auto selection = m_list->selectedItems();
    if (selection.isEmpty()) {
        enableJobButtons(false);  // the selected job stays until Refresh or Delete
        return;
    }
    // The job is copied out of the list; if its id is not found, the previous job stays selected,
    // yet the buttons are still enabled.
    if (const auto* job =
            m_jobs.find(selection.front()->data(0, kJobIdRole).toString().toStdString())) {
        m_selected = *job;
        loadTexts();
    }
    enableJobButtons(true);
}

void QueryForm::enableJobButtons(bool enabled) {
    m_info->setEnabled(enabled);
    m_delete->setEnabled(enabled);
    m_export->setEnabled(enabled);
    m_checkDisc->setEnabled(enabled);
}

void QueryForm::showDetails() {
    if (!m_selected) {
        return;
    }
    const std::string quarryone = languageText("Query.frmQuarryone");
    // When the sibling program's window is found by its translated title, it is sent the database
    // path before the details open.
    if (bus::findWindow(quarryone)) {
        sendPathMessage(quarryone, m_selected->databasePath.string());
    }
    m_prompts->showDetails(*m_selected);
}

// The job is copied before anything changes: removing its row moves the list's
// selection, and with it the selected job, to a neighbour.
void QueryForm::deleteSelected() {
    if (!m_selected) {
        return;
    }
    const TJobInfo job = *m_selected;
    // Any answer other than Ok cancels the delete.
    if (m_prompts->ask(kWhetherDeletePrompt, {job.jobId}) != DialogAnswer::Ok) {
        return;
    }
    if (auto deleted = deleteJobDatabase(job); !deleted) {
        m_prompts->ask(kDeleteFailPrompt, {job.jobId, deleted.error().message});
        return;  // the job is still there, and so is its row
    }
    m_jobs.remove(job.jobId);
    {
        // Signals are blocked while the row is removed, so the moving selection does not make a
        // neighbour the selected job.
        const QSignalBlocker quiet(m_list);
        removeRow(job.jobId);
        m_list->clearSelection();
    }
    m_selected.reset();
    loadTexts();
    enableJobButtons(false);
}

void QueryForm::exportSelected() {
    if (!m_selected) {
        return;
    }
    const auto folder = m_prompts->chooseExportFolder();
    // No folder chosen means the user cancelled.
    if (!folder) {
        return;
    }
    const auto exported = exportJobDatabase(*m_selected, *folder);
    m_prompts->ask(exported ? kExportSuccessPrompt : kExportFailPrompt);
}

void QueryForm::importDatabase() {
    const auto file = m_prompts->chooseImportFile();
    if (!file) {
        return;
    }
    const auto outcome = importJobDatabase(*file, m_context.databaseFolder());
    // An empty copy path means the import failed.
    if (outcome.copy.empty()) {
        m_prompts->ask(kImportFailPrompt);
        return;
    }
    m_search->clear();
    m_mask = "*";
    // The jobs are listed again from the imported copy's path with the full mask, and the rows are
    // rebuilt.
    m_jobs.list(outcome.copy, WildcardMask(m_mask));
    fillRows();
    m_prompts->ask(kImportSuccessPrompt);
}

void QueryForm::findFiles() {
    m_launcher->bringUp(kQuarryallProgram, languageText("Query.frmQuarryall"),
                        m_context.databaseFolder().string());
}

void QueryForm::checkDisc() {
    // A check needs a selected job, no other check running, and both a tool set and a drive
    // chooser; m_checkRun blocks a second check while the dialog is open.
    if (!m_selected || m_checkRun || !m_discCheck.tools || !m_discCheck.chooseDrive) {
        return;
    }
    const auto drive = m_discCheck.chooseDrive();
    // A cancelled or empty drive choice starts nothing.
    if (!drive || drive->empty()) {
        return;
    }
    corvath::WriteLog("Checking the disc in %s against job %s...", drive->c_str(),
                      m_selected->jobId.c_str());
    DiscCheckDialog dialog(m_context.language, *drive, this);
    // The run lives as long as the dialog: a late exit notice of unspool finds it gone.
    DiscCheckRun run(
        *m_discCheck.tools,
        [&dialog](const DiscCheckResult& result) {
            corvath::WriteLog("Disc check of %s: %lld good, %zu bad, %zu unreadable%s%s",
                              result.label.c_str(), static_cast<long long>(result.good),
                              result.bad.size(), result.unreadable.size(),
                              result.made() ? "" : "; not made: ", result.failure.c_str());
            dialog.showResult(result);
        },
        [&dialog](int percent) { dialog.setProgress(percent); });
    // The request carries the drive, this window's endpoint title and the selected job's database.
    const DiscCheckRequest request{*drive, std::string(kCatalogueWindowTitle),
                                   m_selected->databasePath};
    // A failed start is shown in the dialog as a result that holds only the failure text; the
    // dialog still opens.
    if (auto started = run.start(request); !started) {
        DiscCheckResult failed;
        failed.failure = started.error().message;
        dialog.showResult(failed);
    }
    // m_checkRun points to this local run only while the dialog is shown, so receiveMessage
    // forwards to it only then; it must be cleared before the run goes out of scope.
    m_checkRun = &run;
    m_prompts->showDiscCheck(dialog);
    m_checkRun = nullptr;
}

// Only CopyData messages whose payload decodes as strings are handled; every other message gets 1.
std::int64_t QueryForm::receiveMessage(const bus::Message& message) {
    const auto strings = bus::decodeStrings(message.payload);
    if (message.kind != bus::Kind::CopyData || !strings) {
        return 1;
    }
    if (strings->size() == 1) {
        // The sender waits for the answer: the window opens after it.
        QTimer::singleShot(0, this, [this, path = strings->front()] { showDetailsOf(path); });
    } else if (m_checkRun) {
        return m_checkRun->receive(message);
    }
    return 1;
}

void QueryForm::openEndpoint() {
    auto endpoint = bus::QtEndpoint::open(kCatalogueWindowTitle, nullptr);
    // Without the endpoint the window still works but receives no messages.
    if (!endpoint) {
        corvath::WriteLog("Catalogue message window unavailable: %s",
                          endpoint.error().message.c_str());
        return;
    }
    m_endpoint = std::move(*endpoint);
    m_endpoint->setHandler([this](const bus::Message& message) { return receiveMessage(message); });
}

void QueryForm::showDetailsOf(const std::filesystem::path& database) {
    // A database that cannot be read opens nothing.
    if (auto job = readJobDatabase(database)) {
        m_prompts->showDetails(*job);
    }
}

}  // namespace lodestack::catalogue
