#pragma once
// TfrmPartContent, one job's details: the summary page (texts, comments, discs)
// and the file page (folder tree and the selected folder's contents). The files
// are read on a worker thread into a FileTree while the summary shows.

#include <QDialog>
#include <memory>
#include <thread>

#include "app/catalogue/model/file_tree.h"
#include "app/catalogue/model/job_database.h"
#include "app/core/language/language.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeView;
class QTreeWidget;

namespace lodestack::catalogue {

class FolderContentModel;
class FolderTreeModel;
class SiblingLauncher;

class PartContentForm : public QDialog {
    Q_OBJECT
public:
    PartContentForm(const corvath::Language& language, SiblingLauncher& launcher,
                    QWidget* parent = nullptr);
    ~PartContentForm() override;

    // Fills the window for the job and starts reading its files; showJob also
    // shows it modally.
    void prepare(const TJobInfo& job);
    void showJob(const TJobInfo& job);

    // The folder whose contents the file list shows.
    void selectFolder(FolderId folder);
    void openRow(int row);  // a double click on a file-list row
    void searchFiles();     // btnPCSearch

    const FileTree* fileTree() const { return m_tree.get(); }
    QTabWidget* pages() const { return m_pages; }
    QPushButton* searchButton() const { return m_searchButton; }
    QPlainTextEdit* note() const { return m_note; }
    QTreeWidget* discList() const { return m_discs; }
    QTreeView* folderView() const { return m_folderView; }
    QTreeView* contentView() const { return m_contentView; }
    QLabel* resultLabel() const { return m_result; }

signals:
    void filesLoaded();

public slots:
    void reject() override;  // btnPCClose and the close box

private:
    void buildControls();
    QWidget* buildSummaryPage();
    QWidget* buildFilePage();
    void loadTexts();
    void fillDiscList();
    void startLoadingFiles();
    void finishLoadingFiles(std::shared_ptr<FileTree> tree);
    void releaseFiles();
    QString text(std::string_view key) const;

    const corvath::Language& m_language;
    SiblingLauncher& m_launcher;
    TJobInfo m_job;
    std::shared_ptr<const FileTree> m_tree;
    std::jthread m_loader;
    std::uint64_t m_generation = 0;

    QTabWidget* m_pages = nullptr;
    QLabel* m_jobName = nullptr;
    QLabel* m_createTime = nullptr;
    QLabel* m_result = nullptr;
    QLabel* m_discType = nullptr;
    QLabel* m_copies = nullptr;
    QLabel* m_capacity = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QTreeWidget* m_discs = nullptr;
    QTreeView* m_folderView = nullptr;
    QTreeView* m_contentView = nullptr;
    FolderTreeModel* m_folderModel = nullptr;
    FolderContentModel* m_contentModel = nullptr;
    QPushButton* m_searchButton = nullptr;
};

}  // namespace lodestack::catalogue
