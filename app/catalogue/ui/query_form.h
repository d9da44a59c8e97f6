#pragma once
// TfrmQuery, the catalogue screen: the job list of the database folder with
// search, refresh, details, delete, import, export and the file search tool.

#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/catalogue/check/disc_check_run.h"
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

// What "Check a disc" needs: the tools' starter and the device choice of the restore
// screen, giving the chosen drive's id (nullopt when the operator cancelled).
struct DiscCheckPorts {
    corvath::ToolLauncher* tools = nullptr;
    std::function<std::optional<std::string>()> chooseDrive;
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
    // btnCheckDisc: proves the files of the selected job's disc in a chosen drive.
    void checkDisc();
    void enableDiscCheck(DiscCheckPorts ports) { m_discCheck = std::move(ports); }
    // Every copy-data message of the catalogue's window: path messages of the search
    // tools, and unspool's reports while a disc is checked.
    std::int64_t receiveMessage(const bus::Message& message);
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
    DiscCheckPorts m_discCheck;
    DiscCheckRun* m_checkRun = nullptr;  // while a check runs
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
    QPushButton* m_checkDisc = nullptr;
};

}  // namespace lodestack::catalogue
