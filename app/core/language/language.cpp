/*
 * Looks up operator texts by key in the selected language's ini file, caching each text once it is
 * read and dropping the cache whenever the language changes. The object starts on English until
 * load() reads the selected language and the links from Language.ini. select() writes the choice
 * back and, when the name changes, calls every registered listener.
 */
#include "app/core/language/language.h"

#include "platform/ini/ini.h"

namespace lodestack::corvath {

namespace {
constexpr std::string_view kDefaultLanguage = "English";
constexpr std::size_t kLanguageKeyLength = 4;
}  // namespace

Language::Language(std::filesystem::path programFolder)
    : m_languageFolder(std::move(programFolder) / "Language"),
      m_languageIni(m_languageFolder / "Language.ini") {
    // Sets a language here so that text() has a file to read even before load() runs.
    useLanguage(kDefaultLanguage);
}

void Language::load() {
    useLanguage(ini::readString(m_languageIni, "Setting", "SelectLanguage", kDefaultLanguage));
    auto link = [this](std::string_view key) {
        return ini::readString(m_languageIni, "Connect", key, "");
    };
    m_links.donateConnect = link("Donate.Connect");
    m_links.helpConnect = link("Help.Connect");
    m_links.helpNoNetwork = link("Help.NoNetwork");
    m_links.advertisementConnect = link("Advertisement.Connect");
    m_links.advertisementNoNetwork = link("Advertisement.NoNetowrk");  // the key is spelled so
}

void Language::useLanguage(std::string_view name) {
    m_name = std::string(name);
    m_languageFile = m_languageFolder / (m_name + ".ini");
    // The cache is keyed by text key only, so the texts of the previous language must go.
    m_cache.clear();
}

// Texts are read once per language and kept; a switch starts afresh.
std::string Language::text(std::string_view key) const {
    if (auto cached = m_cache.find(key); cached != m_cache.end()) {
        return cached->second;
    }
    std::string value = ini::readString(m_languageFile, m_name, key, "");
    // Empty values are cached too, so a missing key is read from the file only once per language.
    m_cache.emplace(std::string(key), value);
    return value;
}

std::vector<LanguageChoice> Language::choices() const {
    std::vector<LanguageChoice> result;
    for (const auto& key : ini::sectionKeys(m_languageIni, "System")) {
        // atoi reads the four-character key as a number: "0409" gives 409, and a non-numeric key
        // gives 0.
        if (key.size() != kLanguageKeyLength) {
            continue;
        }
        result.push_back(
            {std::atoi(key.c_str()), ini::readString(m_languageIni, "System", key, "")});
    }
    return result;
}

Result<void> Language::select(std::string_view name) {
    // The write happens even when the name is unchanged. The switch and the listeners follow
    // whether or not the write succeeded, and the caller gets the write's result.
    auto written = ini::writeString(m_languageIni, "Setting", "SelectLanguage", name);
    if (name != m_name) {
        useLanguage(name);
        for (const auto& listener : m_listeners) {
            listener();
        }
    }
    return written;
}

void Language::addChangeListener(Listener listener) {
    m_listeners.push_back(std::move(listener));
}

}  // namespace lodestack::corvath
