#pragma once
// TfrmRestoreRunResult: the summary of a finished restore job, one row per disc,
// split file, failed copy or missing destination that needs the operator, and the
// report file. Closing it ends the job.

#include <QDialog>
#include <functional>

#include "app/core/language/language.h"
#include "app/restore/job/restore_records.h"

class QLabel;
class QTreeWidget;
class QPushButton;

namespace lodestack::corvath {

class TfrmRestoreRunResult : public QDialog {
    Q_OBJECT
public:
    // Asks where to save the report, proposing a file name; empty when cancelled.
    using SaveDialog = std::function<QString(const QString& proposedName)>;

    TfrmRestoreRunResult(const Language& language, QWidget* parent = nullptr);

    void setSaveDialog(SaveDialog dialog) { m_saveDialog = std::move(dialog); }
    // Fills the window from the job and writes the summary to the log.
    void showSummary(const RestoreSummary& summary);

    QTreeWidget* list() const { return m_list; }

public slots:
    void reject() override;  // the close box acts as btnClose
    void saveReport();

private:
    const Language& m_language;
    RestoreSummary m_summary;
    SaveDialog m_saveDialog;
    QLabel* m_mode = nullptr;
    QLabel* m_discs = nullptr;
    QLabel* m_files = nullptr;
    QTreeWidget* m_list = nullptr;
};

}  // namespace lodestack::corvath
