#pragma once
// The search tools' window: quarryall searches every job of a database folder,
// quarryone the files of one job database. The window is titled with the language
// text the catalogue looks for and takes the path message (the folder or database
// to search); a found file's job opens in corvath's job details.

#include <QWidget>
#include <memory>
#include <string>

#include "app/core/language/language.h"
#include "siblings/quarry/search/file_search.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace lodestack::bus {
class QtEndpoint;
struct Message;
}  // namespace lodestack::bus

namespace lodestack::quarry {

class HitTableModel;

enum class QuarryMode { AllJobs, OneJob };

class QuarryWindow : public QWidget {
    Q_OBJECT
public:
    QuarryWindow(QuarryMode mode, const corvath::Language& language, std::string location,
                 QWidget* parent = nullptr);
    ~QuarryWindow() override;

    // The folder (or database) searched; a path message replaces it and searches again
    // when a search was made.
    void setLocation(const std::string& location);
    const std::string& location() const { return m_location; }
    // False with a message in the status line when a filter is not understood.
    bool search();
    void openDetailsOfCurrent();

    std::int64_t handleMessage(const bus::Message& message);
    bool hasEndpoint() const { return m_endpoint != nullptr; }
    const HitTableModel& hits() const { return *m_hits; }
    QTableView* resultView() const { return m_results; }
    QLabel* statusLabel() const { return m_status; }

private:
    void buildControls();
    void loadTexts();
    std::optional<SearchQuery> queryFromControls();
    QString text(std::string_view key) const;

    QuarryMode m_mode;
    const corvath::Language& m_language;
    std::string m_location;
    bool m_searched = false;
    std::unique_ptr<bus::QtEndpoint> m_endpoint;

    QLabel* m_locationLabel = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_minSize = nullptr;
    QLineEdit* m_maxSize = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QTableView* m_results = nullptr;
    QLabel* m_status = nullptr;
    HitTableModel* m_hits = nullptr;
    QSortFilterProxyModel* m_sorted = nullptr;
};

// The title key of each tool's window.
std::string_view titleKey(QuarryMode mode);

}  // namespace lodestack::quarry
