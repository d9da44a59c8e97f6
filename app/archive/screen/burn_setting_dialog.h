#pragma once
// TfrmBurnSetting: the job name, note, copies, verification and index choice of
// the next archive job. Only the name goes back to the screen on OK; the other
// controls keep what was set even on Cancel, and the job reads them when it starts.

#include <QDialog>
#include <string>

#include "app/archive/screen/job_settings.h"
#include "app/core/language/language.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace lodestack::corvath {

class PromptDialog;

class BurnSettingDialog : public QDialog {
    Q_OBJECT
public:
    explicit BurnSettingDialog(const Language& language, QWidget* parent = nullptr);
    ~BurnSettingDialog() override;

    // Shows the dialog for the screen's job name; on OK the name is replaced and
    // true returned.
    bool edit(std::string& jobName);

    // The controls' values with the given job name.
    JobSettings settings(const std::string& jobName) const;

public slots:
    void reject() override;  // the close box is Cancel

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void loadTexts();
    void nameChanged(const QString& name);
    void confirm();

    const Language& m_language;
    std::string* m_screenJobName = nullptr;
    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_jobName = nullptr;
    QLabel* m_example = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QSpinBox* m_copies = nullptr;
    QCheckBox* m_verify = nullptr;
    QCheckBox* m_writeIndex = nullptr;
    std::unique_ptr<PromptDialog> m_titleEmpty;
    std::unique_ptr<PromptDialog> m_titleIllegal;
};

}  // namespace lodestack::corvath
