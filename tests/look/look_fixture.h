#pragma once
// A scratch program folder with the shipped language files, a log and a settings
// file, and the check of one window in the current language and scale: faults
// reported, a picture kept in the screenshots folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTabWidget>

#include <filesystem>

#include "app/core/language/language.h"
#include "app/core/language/text_loader.h"
#include "app/core/log/log_writer.h"
#include "app/core/settings/settings.h"
#include "platform/fs/folders.h"
#include "platform/secrets/secrets.h"
#include "tests/look/look_rules.h"

namespace lodestack::look {

inline constexpr const char* kLanguages[] = {"English", "Deutsch"};

inline QString scaleTag() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return "x" + QString::number(screen ? screen->devicePixelRatio() : 1.0);
}

inline QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class LookCheck : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_program);
        std::filesystem::copy(LANGUAGE_FOLDER, m_program / "Language",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        std::filesystem::create_directories(m_data / "Log");
        corvath::installLog(&m_log);
        m_language.load();
    }
    void TearDown() override { corvath::installLog(nullptr); }

    void useLanguage(const char* name) { ASSERT_TRUE(m_language.select(name).ok()) << name; }

    // The window as it is on screen: checked, and kept as a picture.
    void expectLooksRight(QWidget* window, const QString& name) {
        QApplication::processEvents();
        const QString picture =
            name + "-" + QString::fromStdString(m_language.name()) + "-" + scaleTag();
        const QStringList faults = lookFaults(window);
        EXPECT_TRUE(faults.isEmpty()) << picture.toStdString() << ":\n"
                                      << faults.join("\n").toStdString();
        EXPECT_TRUE(saveScreenshot(window, SCREENSHOT_FOLDER, picture)) << picture.toStdString();
    }

    // Each page of the window's tabs in turn (pages of the widget shown, when given).
    void expectEveryPageLooksRight(QWidget* window, const QString& name,
                                   QWidget* within = nullptr) {
        QList<QTabWidget*> tabs;
        for (QTabWidget* pages : (within ? within : window)->findChildren<QTabWidget*>()) {
            if (pages->window() == window) {  // not those of a hidden dialog
                tabs << pages;
            }
        }
        if (tabs.isEmpty()) {
            expectLooksRight(window, name);
        }
        for (QTabWidget* pages : tabs) {
            for (int page = 0; page < pages->count(); ++page) {
                pages->setCurrentIndex(page);
                expectLooksRight(window, name + "-" + pages->widget(page)->objectName());
            }
            pages->setCurrentIndex(0);
        }
    }

    std::filesystem::path m_data = fs::dataFolder();
    std::filesystem::path m_program = m_data / "program";
    corvath::LogWriter m_log{m_data / "Log" / "log.txt"};
    corvath::Language m_language{m_program};
    corvath::LanguageSignals m_signals{m_language};
    secrets::FileSecretStore m_secrets{m_data / "secrets.ini"};
    corvath::SettingsFile m_settings{
        corvath::SettingsPaths::forDataFolder(m_data, m_data / "Documents"), m_secrets};
};

}  // namespace lodestack::look
