#pragma once
// TfrmSetting: the fourth screen. It shows the settings on three tabs, tracks
// edits against the in-memory copy, applies them with Apply and drops them with
// Reserve; it offers the folder choosers with their write test and the e-mail
// test, whose outcome the main window shows as a deferred dialog.

#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "app/core/mainwindow/deferred_dialog.h"
#include "app/core/settings/settings.h"
#include "platform/result.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace lodestack::corvath {

class Language;
class LanguageSignals;
class MailRunner;
class NumberEdit;
class PromptDialog;
struct PromptSpec;
class SettingsModel;

// Questions to the operator that tests answer themselves. Each gets the dialog
// title and the current value and gives the chosen path, or empty for none.
struct SettingChoosers {
    std::function<QString(QWidget* parent, const QString& title, const QString& current)> folder;
    std::function<QString(QWidget* parent, const QString& title, const QString& current)> file;
};

SettingChoosers standardChoosers();  // QFileDialog

struct SettingFormContext {
    SettingsModel& model;
    Language& language;
    LanguageSignals& languageSignals;
    MailRunner& mailRunner;
    DeferredDialogs& deferredDialogs;
    std::function<void(int code)> requestDeferredDialog;  // stores the code, starts the timer
    std::function<bool()> online;                         // a network connection exists
    std::function<QString()> passwordStoreHint;           // where the password is kept
    SettingChoosers choosers = standardChoosers();
};

class TfrmSetting : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSetting(SettingFormContext context, QWidget* parent = nullptr);
    ~TfrmSetting() override;

    // Load and Reserve: the in-memory copy into the controls; Apply ends disabled.
    void showCurrentSettings();
    bool hasUnappliedChanges() const;

    // The controls' values, an empty number standing for the value in the copy.
    Settings editedSettings() const;

private:
    void showAdvancedStartValue(qint64 value);
    void buildSystemTab(QWidget* tab);
    void buildEMailGroup(QGridLayout* grid);
    void buildBurnTab(QWidget* tab);
    void buildOtherTab(QWidget* tab);
    void buildControls();
    void connectChangeTracking();
    void loadTexts();
    void fillLanguages();
    void updateDependentFields();
    void onFieldChanged();
    void onDigitsChanged();
    void chooseFolder(QLineEdit* field, const char* titleKey, const PromptSpec& refusal);
    void chooseCaFile();
    void apply();
    void startEMailTest();
    void runEMailTest();
    void finishEMailTest(const Result<void>& outcome);
    void showTestResult(bool succeeded);

    SettingFormContext m_context;
    bool m_loading = false;
    std::optional<std::int64_t> m_shownStartValue;  // the counter as last shown from the model
    QTabWidget* m_tabs = nullptr;
    QComboBox* m_language = nullptr;
    QCheckBox* m_autoCheckUpdate = nullptr;
    QCheckBox* m_finishEMailNotify = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_smtpHost = nullptr;
    NumberEdit* m_port = nullptr;
    QLineEdit* m_userName = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_caFile = nullptr;
    QPushButton* m_caFileButton = nullptr;
    QPushButton* m_emailTest = nullptr;
    QLineEdit* m_tempPath = nullptr;
    QLineEdit* m_dbPath = nullptr;
    QCheckBox* m_splitFunc = nullptr;
    QCheckBox* m_checksums = nullptr;
    NumberEdit* m_fileLess = nullptr;
    NumberEdit* m_discSpace = nullptr;
    std::array<NumberEdit*, 5> m_space{};  // by DiscType
    std::array<QComboBox*, 5> m_speed{};   // by DiscType
    QCheckBox* m_encode = nullptr;
    QLineEdit* m_prefix = nullptr;
    QLineEdit* m_suffix = nullptr;
    NumberEdit* m_serialDigits = nullptr;
    NumberEdit* m_startValue = nullptr;
    QPushButton* m_reserve = nullptr;
    QPushButton* m_apply = nullptr;
    std::vector<QWidget*> m_emailFields;
    std::vector<QWidget*> m_splitFields;
    std::vector<QWidget*> m_serialFields;
    PromptDialog* m_waitDialog = nullptr;
    QTimer* m_testTimer = nullptr;  // tmrCheckTest
    int m_testNumber = 0;
    QString m_testFailure;
};

}  // namespace lodestack::corvath
