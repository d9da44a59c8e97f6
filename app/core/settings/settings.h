#pragma once
// The settings file Setting.ini in the per-user data folder: every key with its
// default, its range and the rules by which it is read. Keys are read and written
// one at a time; there is no cache file and no other store (the SMTP password
// excepted, which lives in the secret store).

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "platform/media/disc_types.h"

namespace lodestack::secrets {
class SecretStore;
}

namespace lodestack::corvath {

// The disc classes the operator picks from; the names are the disc table's.
enum class DiscType { CD, DVD, DVDDL, BD, BDDL };

struct DiscTypeInfo {
    DiscType type;
    std::string_view name;      // as stored in [Archive] DiscType
    std::string_view spaceKey;  // [Burn] usable capacity in MB
    std::string_view speedKey;  // [Burn] burn speed
};

inline constexpr std::array<DiscTypeInfo, 5> kDiscTypes{{
    {DiscType::CD, media::discClassName(media::DiscClass::Cd), "CDSpace", "CDBurnSpeed"},
    {DiscType::DVD, media::discClassName(media::DiscClass::Dvd), "DVDSpace", "DVDBurnSpeed"},
    {DiscType::DVDDL, media::discClassName(media::DiscClass::DvdDl), "DVDDLSpace",
     "DVDDLBurnSpeed"},
    {DiscType::BD, media::discClassName(media::DiscClass::Bd), "BDSpace", "BDBurnSpeed"},
    {DiscType::BDDL, media::discClassName(media::DiscClass::BdDl), "BDDLSpace",
     "BDDLBurnSpeed"},
}};

const DiscTypeInfo& discTypeInfo(DiscType type);
std::optional<DiscType> discTypeByName(std::string_view name);

// The integer keys with the limits the settings screen enforces.
struct IntegerKey {
    std::string_view section;
    std::string_view key;
    std::int64_t defaultValue;
    std::int64_t minimum;
    std::int64_t maximum;
};

inline constexpr std::array<IntegerKey, 10> kIntegerKeys{{
    {"System", "Port", 25, 1, 65533},
    {"Burn", "FileLess", 10, 1, 99},
    {"Burn", "DiscSpace", 10, 1, 99},
    {"Burn", "CDSpace", 700, 100, 700},
    {"Burn", "DVDSpace", 4482, 100, 4482},
    {"Burn", "DVDDLSpace", 8147, 100, 8147},
    {"Burn", "BDSpace", 23866, 100, 23866},
    {"Burn", "BDDLSpace", 47732, 100, 47732},
    {"Other", "SerialNumder", 3, 1, 8},       // the key is spelled so
    {"Other", "StartValue", 1, 0, 99999999},  // up to the largest SerialNumder-digit number
}};

const IntegerKey* findIntegerKey(std::string_view key);

// The burn speeds offered per disc type; "MAX" is the default of each.
inline constexpr std::string_view kMaxSpeed = "MAX";
inline constexpr std::array<std::string_view, 9> kCdSpeeds{"4X",  "8X",  "10X", "16X", "24X",
                                                           "32X", "40X", "48X", "MAX"};
inline constexpr std::array<std::string_view, 7> kDvdSpeeds{"2X",  "4X",  "6X", "8X",
                                                            "12X", "16X", "MAX"};
inline constexpr std::array<std::string_view, 4> kDvdDlSpeeds{"4X", "6X", "8X", "MAX"};
inline constexpr std::array<std::string_view, 7> kBdSpeeds{"2X",  "4X",  "6X", "8X",
                                                           "10X", "12X", "MAX"};

// The speeds offered for a disc type, slowest first, "MAX" last.
std::vector<std::string_view> speedList(DiscType type);

// After the settings' speed for the job's disc type changed to `newSetting`: a
// speed chosen for the job above the new setting comes down to it; a chosen
// speed at or below it stays.
std::string chosenSpeedAfterChange(DiscType type, std::string_view chosen,
                                   std::string_view newSetting);

struct SystemSettings {
    bool autoCheckUpdate = true;
    bool finishEMailNotify = false;
    std::string email;
    std::string smtpHost;
    std::int64_t port = 25;
    std::string username;
    std::string password;  // kept in the secret store, never in Setting.ini
    std::string smtpCaFile;
    std::filesystem::path tempPath;
    std::filesystem::path databasePath;
};

struct BurnSettings {
    bool splitFunction = false;
    std::int64_t fileLess = 10;
    std::int64_t discSpace = 10;
    bool checksums = true;  // a SHA-256 of every file on the disc and in the catalogue
    std::array<std::int64_t, 5> spaceMb{700, 4482, 8147, 23866, 47732};   // by DiscType
    std::array<std::string, 5> speed{"MAX", "MAX", "MAX", "MAX", "MAX"};  // by DiscType
};

struct OtherSettings {
    bool encode = false;
    std::string prefix;
    std::string suffix;
    std::int64_t serialNumder = 3;
    std::int64_t startValue = 1;
};

struct Settings {
    SystemSettings system;
    BurnSettings burn;
    OtherSettings other;
    DiscType discType = DiscType::DVD;
    bool quitNoQuery = false;
};

enum class RestoreMode { OldPath, SpecialPath };
enum class FileSetting { OverWrite, ChangeNewFile, NoCopyFile };

struct RestoreOptions {
    std::string device;
    RestoreMode mode = RestoreMode::OldPath;
    bool createDiscFolder = true;
    FileSetting fileSetting = FileSetting::ChangeNewFile;
    std::filesystem::path restorePath;
};

std::string_view restoreModeName(RestoreMode mode);
std::string_view fileSettingName(FileSetting setting);

// Where the settings live: the per-user data folder and the default folders in it.
struct SettingsPaths {
    std::filesystem::path dataFolder;
    std::filesystem::path settingsFile;
    std::filesystem::path defaultTempFolder;
    std::filesystem::path defaultDatabaseFolder;
    std::filesystem::path defaultRestoreFolder;

    static SettingsPaths forDataFolder(const std::filesystem::path& dataFolder,
                                       const std::filesystem::path& documentsFolder);
    static SettingsPaths standard();  // the data folder of this user
};

// Reading rules shared by every key.
bool readBool(const std::filesystem::path& file, std::string_view section, std::string_view key,
              bool defaultValue);
bool readQuitNoQuery(const std::filesystem::path& file);

class SettingsFile {
public:
    SettingsFile(SettingsPaths paths, secrets::SecretStore& secrets);

    const SettingsPaths& paths() const { return m_paths; }
    const std::filesystem::path& file() const { return m_paths.settingsFile; }

    // Defaults, then every [System], [Burn] and [Other] key, [Archive] DiscType and
    // [System] QuitNoQuery; the temporary and database folders are created.
    Settings load() const;
    // Writes every [System], [Burn] and [Other] key (the password to the secret store).
    Result<void> store(const Settings& settings) const;

    RestoreOptions loadRestoreOptions() const;
    Result<void> storeRestoreOptions(const RestoreOptions& options) const;

    Result<void> writeQuitNoQuery() const;
    Result<void> writeArchiveDevice(std::string_view device) const;
    Result<void> writeDiscType(DiscType type) const;
    Result<void> writeRestoreDevice(std::string_view device) const;
    Result<void> writeStartValue(std::int64_t value) const;
    std::string readArchiveDevice() const;
    // [System] TempPath, or the default temporary folder when it is empty.
    std::filesystem::path temporaryFolder() const;
    // [System] DatabasePath, or the default database folder when it is empty. Reads
    // that one key only (no secret store), so it is cheap to ask often.
    std::filesystem::path databaseFolder() const;

private:
    void loadSystem(SystemSettings& system) const;
    void loadBurn(BurnSettings& burn) const;
    void loadOther(OtherSettings& other) const;
    Result<void> write(std::string_view section, std::string_view key,
                       std::string_view value) const;
    Result<void> writeInt(std::string_view section, std::string_view key, std::int64_t value) const;
    Result<void> writeBool(std::string_view section, std::string_view key, bool value) const;

    SettingsPaths m_paths;
    secrets::SecretStore& m_secrets;
};

}  // namespace lodestack::corvath
