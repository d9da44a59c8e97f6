#pragma once
// TfrmQuery, the catalogue screen: the job list of the database folder with
// search, refresh, details, delete, import, export and the file search tool.

#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/catalogue/model/job_list.h"
#include "app/catalogue/ui/catalogue_prompts.h"
#include "app/core/language/language.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace lodestack::bus {
class QtEndpoint;
}

namespace lodestack::catalogue {

class SiblingLauncher;

inline constexpr const char* kQuarryallProgram = "quarryall";
inline constexpr const char* kQuarryoneProgram = "quarryone";

struct CatalogueContext {
    std::filesystem::path programFolder;
    const corvath::Language& language;
    std::function<std::filesystem::path()> databaseFolder;  // [System] DatabasePath
};

class QueryForm : public QWidget {
    Q_OBJECT
public:
    // Without prompts the screen uses its own dialogs and the job details window.
    explicit QueryForm(CatalogueContext context,
                       std::unique_ptr<CataloguePrompts> prompts = nullptr,
                       QWidget* parent = nullptr);
    ~QueryForm() override;

    void refresh();  // btnRefresh
    void search();   // btnSearch
    void showDetails();
    void deleteSelected();
    void exportSelected();
    void importDatabase();
    void findFiles();  // btnFindFile
    void loadTexts();
    // Clears the list, as when the main window closes.
    void clearList();

    const JobList& jobList() const { return m_jobs; }
    const std::optional<TJobInfo>& selectedJob() const { return m_selected; }
    QTreeWidget* listView() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void fillRows();
    void updateResultTexts();
    void removeRow(const std::string& jobId);
    void onSelectionChanged();
    void enableJobButtons(bool enabled);
    void openEndpoint();
    void showDetailsOf(const std::filesystem::path& database);
    std::string languageText(std::string_view key) const;

    CatalogueContext m_context;
    std::unique_ptr<CataloguePrompts> m_prompts;
    SiblingLauncher* m_launcher = nullptr;
    std::unique_ptr<bus::QtEndpoint> m_endpoint;
    JobList m_jobs;
    std::optional<TJobInfo> m_selected;
    std::string m_mask = "*";
    bool m_searchPending = false;
    bool m_loaded = false;

    QLineEdit* m_search = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_info = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_export = nullptr;
};

}  // namespace lodestack::catalogue
