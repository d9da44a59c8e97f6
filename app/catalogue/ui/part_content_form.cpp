/*
 * Modal dialog for one job: a summary page with translated texts, comments and discs, and a file
 * page with a folder tree beside the selected folder's contents. prepare stores the job, fills the
 * texts and the disc list, and starts a worker thread that loads the job database into a FileTree.
 * The worker hands the tree back to the GUI thread through a queued call, which gives it to both
 * models. A generation counter goes up when a load starts and again when files are released, so a
 * result that arrives after a newer load or after closing is dropped. Closing joins the worker and
 * releases the tree.
 */
#include "app/catalogue/ui/part_content_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/catalogue/model/job_summary.h"
#include "app/catalogue/ui/file_tree_models.h"
#include "app/catalogue/ui/query_form.h"
#include "app/catalogue/ui/sibling_launcher.h"
#include "app/core/language/numbers.h"
#include "app/core/language/placeholders.h"
#include "app/core/language/text_loader.h"

namespace lodestack::catalogue {
namespace {

// Value labels can be selected with the mouse so the user can copy a job's values.
QLabel* valueLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setProperty(corvath::kLanguageSkipProperty, true);  // filled with the job's values
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

// The language and the launcher are held by reference, so both must outlive the dialog; the
// controls are built once and reused for every job shown.
PartContentForm::PartContentForm(const corvath::Language& language, SiblingLauncher& launcher,
                                 QWidget* parent)
    : QDialog(parent), m_language(language), m_launcher(launcher) {
    setObjectName("TfrmPartContent");
    setModal(true);
    buildControls();
}

PartContentForm::~PartContentForm() = default;  // the jthread joins a running load

void PartContentForm::buildControls() {
    m_pages = new QTabWidget(this);
    m_pages->setObjectName("pcSelect");
    m_pages->addTab(buildSummaryPage(), QString());
    m_pages->addTab(buildFilePage(), QString());
    // The search button applies only to the file page (tab 1), so its visibility follows the
    // current tab.
    connect(m_pages, &QTabWidget::currentChanged, this,
            [this](int page) { m_searchButton->setVisible(page == 1); });

    m_searchButton = new QPushButton(this);
    m_searchButton->setObjectName("btnPCSearch");
    m_searchButton->setProperty(corvath::kLanguageKeyProperty, "Query.btnSearch");
    connect(m_searchButton, &QPushButton::clicked, this, &PartContentForm::searchFiles);
    auto* close = new QPushButton(this);
    close->setObjectName("btnPCClose");
    close->setProperty(corvath::kLanguageKeyProperty, "Restore.btnClose");
    connect(close, &QPushButton::clicked, this, &PartContentForm::reject);
    close->setDefault(true);  // Enter closes, as the close box does

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_searchButton);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);
    resize(720, 520);
}

QWidget* PartContentForm::buildSummaryPage() {
    auto* page = new QWidget;
    page->setObjectName("tsJobInfo");
    auto* info = new QGroupBox(page);
    info->setObjectName("gbInfo");
    info->setProperty(corvath::kLanguageKeyProperty, "Archive.gbBSInfo");
    m_jobName = valueLabel("stJobName", info);
    m_createTime = valueLabel("stCreateTime", info);
    m_result = valueLabel("stResult", info);
    m_discType = valueLabel("stDiscType", info);
    m_copies = valueLabel("stCopies", info);
    m_capacity = valueLabel("stFileCapacity", info);
    auto* noteTitle = new QLabel(info);
    noteTitle->setObjectName("stNote");
    m_note = new QPlainTextEdit(info);
    m_note->setObjectName("meNote");
    m_note->setReadOnly(true);
    auto* infoLayout = new QGridLayout(info);
    infoLayout->addWidget(m_jobName, 0, 0, 1, 2);
    infoLayout->addWidget(m_createTime, 1, 0);
    infoLayout->addWidget(m_result, 1, 1);
    infoLayout->addWidget(m_discType, 2, 0);
    infoLayout->addWidget(m_copies, 2, 1);
    infoLayout->addWidget(m_capacity, 3, 0, 1, 2);
    infoLayout->addWidget(noteTitle, 4, 0, 1, 2);
    infoLayout->addWidget(m_note, 5, 0, 1, 2);

    auto* discBox = new QGroupBox(page);
    discBox->setObjectName("gbDiscList");
    m_discs = new QTreeWidget(discBox);
    m_discs->setObjectName("lvDiscInfo");
    m_discs->setProperty(corvath::kLanguageSkipProperty, true);  // titles from two screens
    m_discs->setColumnCount(2);
    m_discs->setRootIsDecorated(false);
    m_discs->setColumnWidth(0, 320);
    (new QVBoxLayout(discBox))->addWidget(m_discs);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(info);
    layout->addWidget(discBox);
    return page;
}

QWidget* PartContentForm::buildFilePage() {
    auto* page = new QWidget;
    page->setObjectName("tsFileList");
    auto* splitter = new QSplitter(page);
    splitter->setObjectName("spBrowseFile");

    // The models belong to the dialog, not to the views, and last as long as the dialog; only
    // their tree changes from job to job.
    m_folderModel = new FolderTreeModel(this);
    m_folderView = new QTreeView(splitter);
    m_folderView->setObjectName("tvChkDirectory");
    m_folderView->setModel(m_folderModel);
    m_folderView->setHeaderHidden(true);
    m_folderView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_folderView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // This must be connected after setModel, because setModel replaces the selection model; moving
    // the current folder redirects the content table, and losing the current index empties it.
    connect(m_folderView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                m_contentModel->showFolder(current.isValid()
                                               ? std::optional(m_folderModel->folderAt(current))
                                               : std::nullopt);
            });

    m_contentModel = new FolderContentModel(this);
    m_contentView = new QTreeView(splitter);
    m_contentView->setObjectName("lvChkFileFolder");
    m_contentView->setModel(m_contentModel);
    m_contentView->setRootIsDecorated(false);
    m_contentView->setUniformRowHeights(true);  // rows are measured once, not per file
    m_contentView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_contentView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_contentView->setColumnWidth(0, 150);
    m_contentView->setColumnWidth(1, 85);
    m_contentView->setColumnWidth(2, 120);
    // A double click on a sub-folder row opens that folder in the tree; file rows do nothing (see
    // openRow).
    connect(m_contentView, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { openRow(index.row()); });
    // The folder pane keeps the default stretch of 0, so when the splitter grows the extra width
    // goes to the content pane.
    splitter->setStretchFactor(1, 2);

    (new QVBoxLayout(page))->addWidget(splitter);
    return page;
}

QString PartContentForm::text(std::string_view key) const {
    return corvath::languageText(m_language, key);
}

// Plain control texts come from the Query section first; the labels that need the job's values are
// then set from format texts, each with one placeholder filled.
void PartContentForm::loadTexts() {
    using corvath::fillPlaceholders;
    corvath::loadControlTexts(this, "Query", m_language);
    const auto format = [this](std::string_view key, const std::string& value) {
        return QString::fromStdString(fillPlaceholders(m_language.text(key), {value}));
    };
    setWindowTitle(format("Query.frmPartContent", m_job.jobName));
    m_pages->setTabText(0, text("BurnSetting.tsJobInfo"));
    m_pages->setTabText(1, text("Query.tsFileList"));
    m_jobName->setText(format("Query.stJobName", m_job.jobName));
    m_createTime->setText(format("Query.stCreateTime", m_job.createTime));
    // The result label shows a fixed language text chosen by summaryResultKey, not the raw result
    // value.
    m_result->setText(text(summaryResultKey(m_job.result)));
    m_discType->setText(format("Archive.stDiscType", m_job.discType));
    m_copies->setText(format("Query.stCopies", m_job.copies));
    // The data size is shown with its digits grouped.
    m_capacity->setText(format("Query.stFileCapacity", corvath::groupDigits(m_job.dataSize)));
    m_discs->setHeaderLabels({text("Restore.lvErrorInfoCol2"), text("Query.lvDiscInfoCol2")});
    // The column titles are handed to the model, which reports them through headerData.
    m_contentModel->setColumnTitles({text("Query.lvChkFileFolderCol1"),
                                     text("Query.lvChkFileFolderCol2"),
                                     text("Query.lvChkFileFolderCol3")});
}

// m_job must be set before loadTexts and fillDiscList, because both read it; the file load starts
// last, so the summary is filled before the worker runs.
void PartContentForm::prepare(const TJobInfo& job) {
    m_job = job;
    loadTexts();
    QStringList lines;
    // The job's comment lines are joined with newlines into the read-only note.
    for (const auto& line : commentLines(job.comments)) {
        lines << QString::fromStdString(line);
    }
    m_note->setPlainText(lines.join('\n'));
    fillDiscList();
    startLoadingFiles();
    m_pages->setCurrentIndex(0);
    // setCurrentIndex(0) emits no currentChanged when page 0 is already current, so the button is
    // hidden here directly.
    m_searchButton->setVisible(false);
}

void PartContentForm::showJob(const TJobInfo& job) {
    prepare(job);
    // exec blocks until the dialog is closed.
    exec();
}

void PartContentForm::fillDiscList() {
    m_discs->clear();
    // The disc list is read from the job's database on the GUI thread, each time prepare runs.
    for (const auto& disc : readDiscList(m_job.databasePath)) {
        auto* item = new QTreeWidgetItem(m_discs);
        item->setText(0, QString::fromStdString(disc.title));
        item->setText(1, QString::fromStdString(disc.serial));
    }
}

void PartContentForm::startLoadingFiles() {
    // Waits for any earlier load and empties both models before the new load begins.
    releaseFiles();
    // This load's number; releaseFiles raises the counter again, so after a close or a newer start
    // the number no longer matches.
    const std::uint64_t generation = ++m_generation;
    // The QPointer lets the queued call tell whether the dialog was destroyed before the call ran.
    QPointer<PartContentForm> self(this);
    // The path is copied into the thread, so the worker never reads m_job, which a later prepare
    // may overwrite.
    m_loader = std::jthread([self, generation, path = m_job.databasePath] {
        auto loaded = FileTree::load(path);
        // A database that cannot be read leaves the tree empty, without a message.
        auto tree = loaded ? std::make_shared<FileTree>(std::move(*loaded))
                           : std::make_shared<FileTree>(FileTreeBuilder().finish());
        // The queued call runs the lambda on the dialog's thread, where the models may be changed;
        // the generation check drops a stale result.
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, tree] {
                if (self && self->m_generation == generation) {
                    self->finishLoadingFiles(tree);
                }
            },
            Qt::QueuedConnection);
    });
}

// Both models share one tree instance, so a folder id taken from one model is valid in the other.
void PartContentForm::finishLoadingFiles(std::shared_ptr<FileTree> tree) {
    m_tree = std::move(tree);
    m_folderModel->setTree(m_tree);
    m_contentModel->setTree(m_tree);
    emit filesLoaded();
}

// The tree view's currentChanged connection then points the content table at this folder; the root
// gives an invalid index, which empties the table.
void PartContentForm::selectFolder(FolderId folder) {
    const QModelIndex index = m_folderModel->indexOf(folder);
    m_folderView->setCurrentIndex(index);
    m_folderView->scrollTo(index);
}

void PartContentForm::openRow(int row) {
    // File rows have no folder, so double-clicking them does nothing.
    if (const auto folder = m_contentModel->folderOfRow(row)) {
        selectFolder(*folder);
    }
}

void PartContentForm::searchFiles() {
    // Hands the sibling launcher the program, its translated window title and this job's database
    // path.
    m_launcher.bringUp(kQuarryoneProgram, m_language.text("Query.frmQuarryone"),
                       m_job.databasePath.string());
}

// Joining the worker means closing waits for a running load to finish.
void PartContentForm::releaseFiles() {
    if (m_loader.joinable()) {
        m_loader.join();
    }
    ++m_generation;  // a load still queued for the window is dropped
    // The models let go of the tree before the form does, so the views stop reading it.
    m_folderModel->setTree(nullptr);
    m_contentModel->setTree(nullptr);
    m_tree.reset();
}

// The files are released on close while the dialog object stays alive to show the next job.
void PartContentForm::reject() {
    releaseFiles();
    QDialog::reject();
}

}  // namespace lodestack::catalogue
