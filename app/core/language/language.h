#pragma once
// Language texts: Language.ini in the Language folder of the program folder names
// the current language, the languages on offer and the side links; the language
// file <name>.ini holds one section named after the language with one key per text.
// No text the operator reads is compiled in.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace lodestack::corvath {

struct LanguageLinks {
    std::string donateConnect;
    std::string helpConnect;
    std::string helpNoNetwork;  // file name in the program folder
    std::string advertisementConnect;
    std::string advertisementNoNetwork;  // file name in the program folder
};

struct LanguageChoice {
    int number = 0;  // the four-character key of [System]
    std::string name;
};

class Language {
public:
    explicit Language(std::filesystem::path programFolder);

    // [Setting] SelectLanguage (default "English") and the [Connect] links.
    void load();

    const std::string& name() const { return m_name; }
    const std::filesystem::path& languageIni() const { return m_languageIni; }
    const std::filesystem::path& languageFile() const { return m_languageFile; }
    const LanguageLinks& links() const { return m_links; }

    // The text of a key, whole; empty when the file, section or key is missing.
    std::string text(std::string_view key) const;

    // The languages of [System] in file order; keys that are not four characters
    // long are skipped.
    std::vector<LanguageChoice> choices() const;

    // Writes [Setting] SelectLanguage; a different name takes effect at once and
    // every listener reloads its texts.
    Result<void> select(std::string_view name);

    using Listener = std::function<void()>;
    void addChangeListener(Listener listener);

private:
    void useLanguage(std::string_view name);

    std::filesystem::path m_languageFolder;
    std::filesystem::path m_languageIni;
    std::filesystem::path m_languageFile;
    std::string m_name;
    LanguageLinks m_links;
    mutable std::map<std::string, std::string, std::less<>> m_cache;
    std::vector<Listener> m_listeners;
};

}  // namespace lodestack::corvath
