#pragma once
// TfrmCheckDisc: the check of one disc on demand, from the catalogue. Shows the
// progress while unspool reads the disc, then how many files are good, bad or
// unreadable and the names of those that are not good. It cannot be closed while
// the check runs: the check always ends, at the latest when unspool does.

#include <QDialog>

#include "app/catalogue/check/disc_check_run.h"
#include "app/core/language/language.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace lodestack::catalogue {

class DiscCheckDialog : public QDialog {
    Q_OBJECT
public:
    DiscCheckDialog(const corvath::Language& language, const std::string& drive,
                    QWidget* parent = nullptr);

    void setProgress(int percent);
    void showResult(const DiscCheckResult& result);

    bool finished() const { return m_finished; }
    QString resultText() const;
    QStringList listedFiles() const;

    void reject() override;  // the close box acts as btnCDClose

private:
    std::string text(std::string_view key, const std::vector<std::string>& arguments = {}) const;

    const corvath::Language& m_language;
    bool m_finished = false;
    QLabel* m_result = nullptr;
    QProgressBar* m_progress = nullptr;
    QListWidget* m_files = nullptr;
    QPushButton* m_close = nullptr;
};

}  // namespace lodestack::catalogue
