#pragma once
// What a corvath window needs around it in a test: the test's data folder with its
// log, a program folder for the language files, the secret store and the settings
// file. Fixtures derive from it before their own members, which may use these.

#include <filesystem>

#include "app/core/language/language.h"
#include "app/core/language/text_loader.h"
#include "app/core/log/log_writer.h"
#include "app/core/settings/settings.h"
#include "platform/fs/folders.h"
#include "platform/secrets/secrets.h"

namespace lodestack::corvath::testing_support {

struct CorvathEnvironment {
    std::filesystem::path m_data = fs::dataFolder();
    std::filesystem::path m_program = m_data / "program";
    LogWriter m_log{m_data / "Log" / "log.txt"};
    Language m_language{m_program};
    LanguageSignals m_signals{m_language};
    secrets::FileSecretStore m_secrets{m_data / "secrets.ini"};
    SettingsFile m_settings{SettingsPaths::forDataFolder(m_data, m_data / "Documents"), m_secrets};
};

}  // namespace lodestack::corvath::testing_support
