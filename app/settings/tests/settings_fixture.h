#pragma once
// The settings screen inside a real main window, with the shipped language files
// copied into a scratch program folder, the secrets in a file store, the log in
// the test's data folder, and the folder and file choosers answered by the test.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/core/language/language.h"
#include "app/core/language/text_loader.h"
#include "app/core/log/log_writer.h"
#include "app/core/mainwindow/main_form.h"
#include "app/core/settings/settings.h"
#include "app/core/tests/support/corvath_environment.h"
#include "app/settings/mail_runner.h"
#include "app/settings/setting_form.h"
#include "app/settings/settings_model.h"
#include "platform/fs/folders.h"
#include "platform/secrets/secrets.h"

namespace lodestack::corvath::settings_test {

inline std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every modal dialog that opens, by name and text; a dialog named in `answers`
// gets that button clicked.
class ModalRecorder {
public:
    struct Seen {
        QString name;
        QString text;
    };
    ModalRecorder() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }
    void answer(const QString& dialog, const QString& button) { m_answers[dialog] = button; }
    const std::vector<Seen>& seen() const { return m_seen; }
    bool sawDialog(const QString& name) const {
        for (const auto& dialog : m_seen) {
            if (dialog.name == name) {
                return true;
            }
        }
        return false;
    }

private:
    void look() {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A mark on the dialog itself: a later dialog may reuse the same address.
        if (!modal || modal->property("recordedByTest").toBool()) {
            return;
        }
        modal->setProperty("recordedByTest", true);
        QString text;
        for (auto* label : modal->findChildren<QLabel*>()) {
            text += label->text();
        }
        m_seen.push_back({modal->objectName(), text});
        if (auto found = m_answers.find(modal->objectName()); found != m_answers.end()) {
            if (auto* button = modal->findChild<QAbstractButton*>(found->second)) {
                button->click();
            }
        }
    }

    QTimer m_timer;
    std::map<QString, QString> m_answers;
    std::vector<Seen> m_seen;
};

class SettingsScreenTest : public testing::Test, protected testing_support::CorvathEnvironment {
public:
    SettingsScreenTest() {
        std::filesystem::create_directories(m_program);
        std::filesystem::copy(LODESTACK_LANGUAGE_FOLDER, m_program / "Language",
                              std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(m_data / "Log");
        installLog(&m_log);
        m_language.load();
        m_mainForm = std::make_unique<MainForm>(
            MainFormContext{m_program, m_data / "Log", m_language, m_signals, m_settings});
        m_model = std::make_unique<SettingsModel>(m_settings);
        m_form = new TfrmSetting(SettingFormContext{
            *m_model, m_language, m_signals, m_runner, m_mainForm->deferredDialogs(),
            [this](int code) { m_mainForm->requestDeferredDialog(code); },
            [this] { return m_online; }, [] { return QString("kept in the test's file"); },
            SettingChoosers{
                [this](QWidget*, const QString&, const QString&) { return m_chosen; },
                [this](QWidget*, const QString&, const QString&) { return m_chosen; }}});
        m_mainForm->setScreens({new QWidget, new QWidget, new QWidget, m_form}, {});
    }
    ~SettingsScreenTest() override {
        m_mainForm.reset();
        installLog(nullptr);
    }

    template <class T>
    T* control(const char* name) const {
        T* found = m_form->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    bool applyEnabled() const { return control<QAbstractButton>("btnApply")->isEnabled(); }
    std::string log() const { return readAll(m_data / "Log" / "log.txt"); }
    std::string settingsText() const { return readAll(m_settings.file()); }

    MailRunner m_runner;
    std::unique_ptr<MainForm> m_mainForm;
    std::unique_ptr<SettingsModel> m_model;
    TfrmSetting* m_form = nullptr;  // owned by the main window
    bool m_online = true;
    QString m_chosen;  // what the next folder or file chooser answers
};

}  // namespace lodestack::corvath::settings_test
