#pragma once
// A scratch home folder, the shipped language texts and a settings file for the
// archive screen's window tests, plus a way to answer a named modal dialog.

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "app/archive/screen/archive_settings.h"
#include "app/core/language/language.h"
#include "app/core/settings/settings.h"
#include "platform/fs/folders.h"
#include "platform/secrets/secrets.h"

namespace lodestack::corvath::testing_support {

// Runs the action once the modal dialog with this object name is open.
inline void onModal(const char* name, std::function<void(QDialog*)> action) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, name = QString(name), action] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (modal && modal->objectName() == name && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

inline void press(const char* dialog, const char* button) {
    onModal(dialog,
            [button](QDialog* shown) { shown->findChild<QAbstractButton*>(button)->click(); });
}

class ScreenFixture : public testing::Test {
protected:
    ScreenFixture() {
        std::filesystem::create_directories(m_program);
        std::filesystem::copy(LANGUAGE_FOLDER, m_program / "Language",
                              std::filesystem::copy_options::recursive);
        m_language.load();
        std::filesystem::create_directories(m_home);
    }

    std::filesystem::path m_root =
        fs::dataFolder() / testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::path m_program = m_root / "program";
    std::filesystem::path m_home = m_root / "home";
    Language m_language{m_program};
    secrets::FileSecretStore m_secrets{m_root / "secrets.ini"};
    SettingsFile m_settingsFile{SettingsPaths::forDataFolder(m_root / "data", m_root / "docs"),
                                m_secrets};
    PlainArchiveSettings m_settings{m_settingsFile.load()};
};

}  // namespace lodestack::corvath::testing_support
