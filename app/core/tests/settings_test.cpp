/*
 * Checks how SettingsFile reads and writes the settings file: which values change a default, which
 * keep it, the folders that loading creates and that the password goes through the secret store,
 * not the file. The fixture builds the paths for a data folder and writes the settings file whole
 * before each load. A final test covers the rule for a job's chosen burn speed after the speed
 * setting changes.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/core/settings/settings.h"
#include "platform/fs/folders.h"
#include "platform/ini/ini.h"
#include "platform/secrets/secrets.h"

namespace lodestack::corvath {
namespace {

class SettingsTest : public testing::Test {
protected:
    // The folder must exist so writeFile can create the settings file in it.
    void SetUp() override { std::filesystem::create_directories(m_data); }

    // Replaces the whole settings file, so each case starts from only its own lines.
    void writeFile(const std::string& content) { std::ofstream(m_paths.settingsFile) << content; }
    std::string fileText() const {
        std::ifstream in(m_paths.settingsFile);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Members initialise in declaration order: m_paths needs m_data, and m_file needs m_paths and
    // m_secrets, so moving these lines would use them before they exist.
    std::filesystem::path m_data = fs::dataFolder();
    SettingsPaths m_paths = SettingsPaths::forDataFolder(m_data, m_data / "Documents");
    secrets::FileSecretStore m_secrets{m_data / "secrets.ini"};
    SettingsFile m_file{m_paths, m_secrets};
};

struct BoolCase {
    // An absent key is tested by writing an empty file.
    const char* value;     // nullptr: the key is absent
    bool splitFunction;    // default false
    bool autoCheckUpdate;  // default true
    bool checksums;        // default true
};

// Only exact lowercase "true" or "false" changes a value; "TRUE", "False", "yes", "1" and an empty
// value all keep the default.
TEST_F(SettingsTest, BooleansChangeOnlyOnExactTrueOrFalse) {
    const BoolCase cases[] = {
        {"true", true, true, true},   {"false", false, false, false}, {"TRUE", false, true, true},
        {"False", false, true, true}, {"yes", false, true, true},     {"1", false, true, true},
        {"", false, true, true},      {nullptr, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(absent)");
        writeFile(c.value
                      ? std::string("[System]\nAutoCheckUpdate=") + c.value +
                            "\n[Burn]\nSplitFunction=" + c.value + "\nChecksums=" + c.value + "\n"
                      : std::string());
        const Settings s = m_file.load();
        EXPECT_EQ(s.burn.splitFunction, c.splitFunction);
        EXPECT_EQ(s.system.autoCheckUpdate, c.autoCheckUpdate);
        EXPECT_EQ(s.burn.checksums, c.checksums);
    }
}

// QuitNoQuery follows its own rule: "true" or "yes" in any case give true, and everything else
// gives false.
TEST_F(SettingsTest, QuitNoQueryAcceptsTrueOrYesInAnyCase) {
    const std::pair<const char*, bool> cases[] = {{"true", true}, {"TRUE", true}, {"yes", true},
                                                  {"YES", true},  {"Yes", true},  {"no", false},
                                                  {"1", false},   {"", false},    {"false", false}};
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        writeFile(std::string("[System]\nQuitNoQuery=") + value + "\n");
        EXPECT_EQ(m_file.load().quitNoQuery, expected);
    }
}

// Port defaults to 25; an empty value, a value that is not a number or a missing key keeps 25.
TEST_F(SettingsTest, IntegersKeepTheDefaultWhenEmptyOrNotANumber) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"Port=587", 587}, {"Port=", 25}, {"Port=abc", 25}, {"", 25}};
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(line);
        writeFile(std::string("[System]\n") + line + "\n");
        EXPECT_EQ(m_file.load().system.port, expected);
    }
}

// Loading without a file gives every default and creates the Temp and Database folders, but leaves
// the settings file for the first write to create.
TEST_F(SettingsTest, AMissingFileGivesEveryDefaultAndCreatesTheFolders) {
    const Settings s = m_file.load();
    EXPECT_TRUE(s.system.autoCheckUpdate);
    EXPECT_FALSE(s.system.finishEMailNotify);
    EXPECT_EQ(s.system.port, 25);
    EXPECT_EQ(s.system.tempPath, m_data / "Temp");
    EXPECT_EQ(s.system.databasePath, m_data / "Database");
    EXPECT_EQ(s.burn.fileLess, 10);
    EXPECT_EQ(s.burn.discSpace, 10);
    // One default capacity per disc type, five values.
    EXPECT_EQ(s.burn.spaceMb, (std::array<std::int64_t, 5>{700, 4482, 8147, 23866, 47732}));
    for (const auto& speed : s.burn.speed) {
        EXPECT_EQ(speed, "MAX");
    }
    EXPECT_EQ(s.other.serialNumder, 3);
    EXPECT_EQ(s.other.startValue, 1);
    EXPECT_EQ(s.discType, DiscType::DVD);
    EXPECT_FALSE(s.quitNoQuery);
    EXPECT_TRUE(std::filesystem::is_directory(m_data / "Temp"));
    EXPECT_TRUE(std::filesystem::is_directory(m_data / "Database"));
    EXPECT_FALSE(std::filesystem::exists(m_paths.settingsFile));  // created by the first write
}

TEST_F(SettingsTest, FoldersAndTextsAreReadWholeAndEmptyFoldersKeepTheDefault) {
    std::filesystem::path deepPath = m_data;
    // Twelve levels of 40 characters add 480 characters plus separators to the data folder path.
    for (int level = 0; level < 12; ++level) {
        deepPath /= std::string(40, 'd');  // a path far past 260 characters
    }
    const std::string deep = deepPath.string();
    // An empty TempPath keeps the default; the long DatabasePath is read whole and created, and
    // the 400-character Prefix is kept unchanged.
    writeFile("[System]\nTempPath=\nDatabasePath=" + deep +
              "\n[Other]\nPrefix=" + std::string(400, 'p') + "\n");
    const Settings s = m_file.load();
    EXPECT_EQ(s.system.tempPath, m_data / "Temp");
    EXPECT_EQ(s.system.databasePath, deep);
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    EXPECT_EQ(s.other.prefix, std::string(400, 'p'));
}

// The catalogue asks for the database folder on every refresh: that must not
// reach the secret store (a keyring may prompt or stall).
class SecretsNotWanted : public secrets::SecretStore {
public:
    // Describes nothing; any read adds a test failure, and write and remove report success without
    // doing anything.
    secrets::StoreDescription describe() const override { return {}; }
    Result<std::optional<std::string>> read(std::string_view name) override {
        ADD_FAILURE() << "secret store read: " << name;
        return std::optional<std::string>{};
    }
    Result<void> write(std::string_view, std::string_view) override { return {}; }
    Result<void> remove(std::string_view) override { return {}; }
};

TEST_F(SettingsTest, FolderAccessorsReadTheirKeyAloneAndAgreeWithLoad) {
    SecretsNotWanted noSecrets;
    // Built on a store that fails any read, so the folder accessors are shown to leave the secret
    // store alone.
    const SettingsFile folders(m_paths, noSecrets);
    EXPECT_EQ(folders.databaseFolder(), m_data / "Database");
    writeFile("[System]\nTempPath=" + (m_data / "t").string() +
              "\nDatabasePath=" + (m_data / "db").string() + "\n");
    // The accessors read the file on each call, so the values written after the first call are
    // seen.
    EXPECT_EQ(folders.temporaryFolder(), m_data / "t");
    EXPECT_EQ(folders.databaseFolder(), m_data / "db");
    const Settings loaded = m_file.load();
    EXPECT_EQ(loaded.system.tempPath, folders.temporaryFolder());
    EXPECT_EQ(loaded.system.databasePath, folders.databaseFolder());
}

TEST_F(SettingsTest, DiscTypeTakesOnlyTheFiveNamesAndSpeedsReplaceMax) {
    // speed[0] is the CD speed and speed[1] the DVD speed; an empty DVDBurnSpeed keeps MAX.
    writeFile("[Archive]\nDiscType=BD DL\n[Burn]\nCDBurnSpeed=16X\nDVDBurnSpeed=\n");
    Settings s = m_file.load();
    EXPECT_EQ(s.discType, DiscType::BDDL);
    EXPECT_EQ(s.burn.speed[0], "16X");
    EXPECT_EQ(s.burn.speed[1], "MAX");
    // The disc type name must match exactly: "bd dl" falls back to DVD.
    writeFile("[Archive]\nDiscType=bd dl\n");
    EXPECT_EQ(m_file.load().discType, DiscType::DVD);
}

TEST_F(SettingsTest, StoredSettingsReadBackAndThePasswordStaysOutOfTheFile) {
    Settings s;
    s.system.autoCheckUpdate = false;
    s.system.email = "ops@example.org";
    s.system.port = 465;
    s.system.password = "hunter2";
    s.system.tempPath = m_data / "T";
    s.burn.splitFunction = true;
    s.burn.checksums = false;
    s.burn.spaceMb[4] = 40000;
    s.burn.speed[3] = "6X";
    s.other.encode = true;
    s.other.prefix = "LS-";
    s.other.startValue = 42;
    // Every changed field reads back, and the password does too, yet its text never appears in the
    // settings file.
    ASSERT_TRUE(m_file.store(s).ok());
    const Settings back = m_file.load();
    EXPECT_FALSE(back.system.autoCheckUpdate);
    EXPECT_EQ(back.system.email, "ops@example.org");
    EXPECT_EQ(back.system.port, 465);
    EXPECT_EQ(back.system.password, "hunter2");
    EXPECT_EQ(back.system.tempPath, m_data / "T");
    EXPECT_TRUE(back.burn.splitFunction);
    EXPECT_FALSE(back.burn.checksums);
    EXPECT_EQ(back.burn.spaceMb[4], 40000);
    EXPECT_EQ(back.burn.speed[3], "6X");
    EXPECT_TRUE(back.other.encode);
    EXPECT_EQ(back.other.prefix, "LS-");
    EXPECT_EQ(back.other.startValue, 42);
    EXPECT_EQ(fileText().find("hunter2"), std::string::npos);
}

// A clear-text password is still loaded; the next store removes the Password key from the file,
// and the password loads again afterwards without it.
TEST_F(SettingsTest, APasswordLeftInClearIsUsedAndRemovedByTheNextStore) {
    writeFile("[System]\nPassword=old\n");
    Settings s = m_file.load();
    EXPECT_EQ(s.system.password, "old");
    ASSERT_TRUE(m_file.store(s).ok());
    EXPECT_EQ(fileText().find("Password"), std::string::npos);
    EXPECT_EQ(m_file.load().system.password, "old");
}

struct RestoreCase {
    const char* lines;
    RestoreMode mode;
    bool createDiscFolder;
    FileSetting fileSetting;
};

TEST_F(SettingsTest, RestoreOptionsFollowTheirOwnRules) {
    // Defaults are OldPath, a disc folder and ChangeNewFile. An unknown FileSetting keeps its
    // default, only lowercase "false" clears CreateDiscFolder, and only "SpecialPath" in that
    // exact case selects SpecialPath.
    const RestoreCase cases[] = {
        {"", RestoreMode::OldPath, true, FileSetting::ChangeNewFile},
        {"FileSetting=Copy\nCreateDiscFolder=no\n", RestoreMode::OldPath, true,
         FileSetting::ChangeNewFile},
        {"FileSetting=OverWrite\nCreateDiscFolder=false\nRestoreMode=SpecialPath\n",
         RestoreMode::SpecialPath, false, FileSetting::OverWrite},
        {"FileSetting=NoCopyFile\nCreateDiscFolder=FALSE\nRestoreMode=specialpath\n",
         RestoreMode::OldPath, true, FileSetting::NoCopyFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        writeFile(std::string("[Restore]\n") + c.lines);
        const RestoreOptions options = m_file.loadRestoreOptions();
        EXPECT_EQ(options.mode, c.mode);
        EXPECT_EQ(options.createDiscFolder, c.createDiscFolder);
        EXPECT_EQ(options.fileSetting, c.fileSetting);
    }
}

TEST_F(SettingsTest, TheDefaultRestoreFolderIsCreatedWhenUsed) {
    // The default restore folder lies under the documents folder and is created by loading.
    const RestoreOptions options = m_file.loadRestoreOptions();
    EXPECT_EQ(options.restorePath, m_data / "Documents" / "Restore");
    EXPECT_TRUE(std::filesystem::is_directory(options.restorePath));
    RestoreOptions changed = options;
    changed.fileSetting = FileSetting::NoCopyFile;
    changed.restorePath = m_data / "elsewhere";
    // Stored restore options are read back by the next load.
    ASSERT_TRUE(m_file.storeRestoreOptions(changed).ok());
    EXPECT_EQ(m_file.loadRestoreOptions().restorePath, m_data / "elsewhere");
    EXPECT_EQ(m_file.loadRestoreOptions().fileSetting, FileSetting::NoCopyFile);
}

TEST_F(SettingsTest, SingleKeysAreWrittenAsTheirReadersExpect) {
    ASSERT_TRUE(m_file.writeQuitNoQuery().ok());
    ASSERT_TRUE(m_file.writeDiscType(DiscType::DVDDL).ok());
    ASSERT_TRUE(m_file.writeArchiveDevice("sim:dvd1 Virtual").ok());
    // QuitNoQuery is written as "true" and DVDDL as "DVD DL" with a space, the forms that the
    // readers above accept.
    EXPECT_EQ(ini::readString(m_paths.settingsFile, "System", "QuitNoQuery", ""), "true");
    EXPECT_EQ(ini::readString(m_paths.settingsFile, "Archive", "DiscType", ""), "DVD DL");
    EXPECT_EQ(m_file.readArchiveDevice(), "sim:dvd1 Virtual");
    EXPECT_TRUE(m_file.load().quitNoQuery);
}

// A new setting below the job's chosen speed replaces it. A higher setting or MAX leaves it as it
// is, so 8X stays under 12X but drops to 4X, and a chosen MAX becomes 2X.
TEST(SpeedRule, AJobSpeedAboveTheNewSettingComesDownOtherwiseItStays) {
    struct Case {
        DiscType type;
        const char* chosen;
        const char* newSetting;
        const char* expected;
    };
    const std::vector<Case> cases{
        {DiscType::DVD, "8X", "12X", "8X"},  // raised: the job keeps its speed
        {DiscType::DVD, "8X", "MAX", "8X"},  {DiscType::DVD, "8X", "8X", "8X"},
        {DiscType::DVD, "8X", "4X", "4X"},  // lowered below the chosen one
        {DiscType::DVD, "MAX", "2X", "2X"},  {DiscType::CD, "48X", "10X", "10X"},
        {DiscType::BDDL, "4X", "12X", "4X"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chosenSpeedAfterChange(c.type, c.chosen, c.newSetting), c.expected)
            << c.chosen << " -> " << c.newSetting;
    }
}

}  // namespace
}  // namespace lodestack::corvath
