/*
 * Checks the shipped language files against a key list given by the build. Every listed key must
 * have a non-empty text in each shipped language, with the same placeholder conversions in the
 * same order as English, and each language must be offered under a four-character key in
 * Language.ini's [System] section. Language.ini must also start in English and name local help and
 * advertisement pages that exist beside the Language folder.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "platform/ini/ini.h"

namespace lodestack::corvath {
namespace {

const std::filesystem::path kFolder = LANGUAGE_FOLDER;

// Blank lines and lines starting with # are skipped; an unreadable list gives an empty vector,
// which the size check of the first test then rejects.
std::vector<std::string> requiredKeys() {
    std::ifstream in(LANGUAGE_KEY_LIST);
    std::vector<std::string> keys;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') {
            keys.push_back(line);
        }
    }
    return keys;
}

// The placeholders of a text, in order, as the program fills them.
std::vector<std::string> placeholders(const std::string& text) {
    // Accepts flags, width, precision, the length prefixes l, ll, I64 and h and a conversion
    // letter; only the final letter is kept, so "%03d" and "%d" compare equal while count and
    // order still matter.
    static const std::regex kPlaceholder(R"(%[-+ #0]*[0-9.*]*(?:l|ll|I64|h)?[sdiuxXfFeEgGc])");
    std::vector<std::string> found;
    // Removing %% first stops "100%%" from being read as a placeholder; "%.2f%%" therefore yields
    // just {"f"}.
    const std::string withoutPercent = std::regex_replace(text, std::regex("%%"), "");
    for (std::sregex_iterator it(withoutPercent.begin(), withoutPercent.end(), kPlaceholder), end;
         it != end; ++it) {
        std::string conversion = it->str();
        found.push_back(conversion.substr(conversion.size() - 1));
    }
    return found;
}

class LanguageFiles : public testing::TestWithParam<const char*> {};

TEST_P(LanguageFiles, HoldAGoodTextForEveryKeyWithTheEnglishPlaceholders) {
    const std::string language = GetParam();
    const auto file = kFolder / (language + ".ini");
    const auto english = kFolder / "English.ini";
    const auto keys = requiredKeys();
    // Guards against an empty or truncated key list passing every check trivially.
    ASSERT_GT(keys.size(), 100u);
    for (const auto& key : keys) {
        const auto text = ini::find(file, language, key);
        ASSERT_TRUE(text.has_value()) << key << " missing in " << file;
        EXPECT_FALSE(text->empty()) << key << " is empty in " << file;
        const auto englishText = ini::readString(english, "English", key, "");
        EXPECT_EQ(placeholders(*text), placeholders(englishText)) << key << " in " << file;
    }
}

TEST_P(LanguageFiles, AreOfferedByLanguageIni) {
    const auto languageIni = kFolder / "Language.ini";
    bool offered = false;
    // Only four-character keys count as offers, the same rule the Language choices test sets for
    // the choice list.
    for (const auto& key : ini::sectionKeys(languageIni, "System")) {
        offered = offered || (key.size() == 4 &&
                              ini::readString(languageIni, "System", key, "") == GetParam());
    }
    EXPECT_TRUE(offered);
}

INSTANTIATE_TEST_SUITE_P(Shipped, LanguageFiles, testing::Values("English", "Deutsch"));

TEST(LanguageIni, StartsInEnglishAndItsLocalPagesExist) {
    const auto languageIni = kFolder / "Language.ini";
    EXPECT_EQ(ini::readString(languageIni, "Setting", "SelectLanguage", ""), "English");
    // The second key is spelled so in the file and must be read with that spelling.
    for (const char* key : {"Help.NoNetwork", "Advertisement.NoNetowrk"}) {
        const auto page = ini::readString(languageIni, "Connect", key, "");
        ASSERT_FALSE(page.empty()) << key;
        // The page names are relative to the program folder, which holds Language/.
        EXPECT_TRUE(std::filesystem::exists(kFolder.parent_path() / page)) << page;
    }
}

}  // namespace
}  // namespace lodestack::corvath
