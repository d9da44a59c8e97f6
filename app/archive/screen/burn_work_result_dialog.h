#pragma once
// TfrmBurnWorkResult: the summary of an ended archive job, every disc of the plan
// with its copies, the text report to save, and the e-mail notification.

#include <QDialog>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/archive/screen/archive_report.h"
#include "app/core/language/language.h"

class QLabel;
class QTreeWidget;

namespace lodestack::corvath {

struct ResultWindowHooks {
    std::function<void()> markCatalogueOutOfDate;
    // Sends the notification with the report's bytes; set when the settings ask for it.
    std::function<void(const ArchiveResult&, const std::string& reportBytes)> notify;
    // The file the operator picks for the report; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& suggestedName)> chooseReportFile;
};

class BurnWorkResultDialog : public QDialog {
    Q_OBJECT
public:
    BurnWorkResultDialog(const Language& language, ResultWindowHooks hooks,
                         QWidget* parent = nullptr);

    // Shows the window modally for the ended job.
    void showResult(const ArchiveJobRequest& request, const ArchiveOutcome& outcome,
                    bool stoppedAtFileCheck, bool notify);

    // Writes the report; the error says which file failed and why.
    Result<void> saveReport(const std::filesystem::path& file) const;
    std::string reportText() const;

    QTreeWidget* discList() const { return m_discs; }
    const QTimer& sendMailTimer() const { return m_sendMail; }

private:
    void build();
    void fill();
    void saveClicked();
    ArchiveResult result() const;
    TextLookup lookup() const;

    const Language& m_language;
    ResultWindowHooks m_hooks;
    ArchiveJobRequest m_request;
    ArchiveOutcome m_outcome;
    bool m_stoppedAtFileCheck = false;
    QLabel* m_jobTitle = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_runTime = nullptr;
    QLabel* m_okCopies = nullptr;
    QLabel* m_failCopies = nullptr;
    QTreeWidget* m_discs = nullptr;
    QTimer m_sendMail;  // tmrSendMail
};

}  // namespace lodestack::corvath
