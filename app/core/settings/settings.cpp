/*
 * Reads and writes the program's settings in Setting.ini under the data folder, with the SMTP
 * password kept in a secret store. load fills a Settings section by section, letting the file
 * override defaults. store writes every field back and reports the first failure. The restore
 * options, devices, disc type and start value have their own readers and writers. The disc-type
 * and integer-key tables give each type its keys and speed list, and give each integer key its
 * section and default.
 */
#include "app/core/settings/settings.h"

#include <QStandardPaths>
#include <algorithm>

#include "platform/fs/folders.h"
#include "platform/ini/ini.h"
#include "platform/secrets/secrets.h"
#include "platform/text/text.h"

namespace lodestack::corvath {

namespace {

constexpr std::string_view kSystem = "System";
constexpr std::string_view kBurn = "Burn";
constexpr std::string_view kOther = "Other";
constexpr std::string_view kArchive = "Archive";
constexpr std::string_view kRestore = "Restore";
constexpr std::string_view kPasswordSecret = "SMTPPassword";

// The position of each name equals its enum value: restoreModeName and fileSettingName index by
// the value, and loadRestoreOptions casts the position back.
constexpr std::array<std::string_view, 2> kRestoreModeNames{"OldPath", "SpecialPath"};
constexpr std::array<std::string_view, 3> kFileSettingNames{"OverWrite", "ChangeNewFile",
                                                            "NoCopyFile"};

// The key is looked up in kIntegerKeys, which supplies the section and the default passed to
// ini::readInt.
std::int64_t readInteger(const std::filesystem::path& file, std::string_view key) {
    const IntegerKey* integerKey = findIntegerKey(key);
    return ini::readInt(file, integerKey->section, integerKey->key, integerKey->defaultValue);
}

// An empty or absent value gives the fallback, so the result is never the empty path unless the
// fallback is.
std::filesystem::path readFolder(const std::filesystem::path& file, std::string_view section,
                                 std::string_view key, const std::filesystem::path& fallback) {
    const std::string value = ini::readString(file, section, key, "");
    return value.empty() ? fallback : std::filesystem::path(value);
}

// A folder that cannot be created stays configured; the folder choosers refuse
// folders that cannot be written.
void createFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
}

// Every key is written even when one fails; the first failure is reported.
class FirstError {
public:
    // A later failure does not replace the first, so the report names the earliest failing key in
    // write order.
    void keep(Result<void> step) {
        if (!step.ok() && m_result.ok()) {
            m_result = std::move(step);
        }
    }
    Result<void> result() const { return m_result; }

private:
    Result<void> m_result;
};

// Gives the index of speed in the type's list; a text not in the list gives the list's size, one
// past every listed speed.
std::size_t speedPosition(DiscType type, std::string_view speed) {
    const auto list = speedList(type);
    const auto found = std::find(list.begin(), list.end(), speed);
    return static_cast<std::size_t>(found - list.begin());  // unknown texts sort last
}

}  // namespace

// Indexes kDiscTypes by the enum value, so its entries must stay in DiscType order; spaceMb and
// speed rely on the same indexing.
const DiscTypeInfo& discTypeInfo(DiscType type) {
    return kDiscTypes[static_cast<std::size_t>(type)];
}

// Names are compared exactly; an unmatched name gives nullopt, and load then keeps the default
// disc type.
std::optional<DiscType> discTypeByName(std::string_view name) {
    for (const auto& info : kDiscTypes) {
        if (info.name == name) {
            return info.type;
        }
    }
    return std::nullopt;
}

// BD and BDDL share the BD list, and a value outside the enum also falls through to it.
std::vector<std::string_view> speedList(DiscType type) {
    switch (type) {
        case DiscType::CD:
            return {kCdSpeeds.begin(), kCdSpeeds.end()};
        case DiscType::DVD:
            return {kDvdSpeeds.begin(), kDvdSpeeds.end()};
        case DiscType::DVDDL:
            return {kDvdDlSpeeds.begin(), kDvdDlSpeeds.end()};
        case DiscType::BD:
        case DiscType::BDDL:
            break;
    }
    return {kBdSpeeds.begin(), kBdSpeeds.end()};
}

// The new setting replaces the chosen speed only when it stands earlier in the type's list. With a
// list A, B, C, chosen C and new setting B, B is returned; with chosen B and new setting C, B
// stays. Equal positions keep the chosen speed, and an unknown chosen text loses to any listed
// speed.
std::string chosenSpeedAfterChange(DiscType type, std::string_view chosen,
                                   std::string_view newSetting) {
    const bool lower = speedPosition(type, newSetting) < speedPosition(type, chosen);
    return std::string(lower ? newSetting : chosen);
}

// Performs a linear search and returns nullptr when the key is not in the table.
const IntegerKey* findIntegerKey(std::string_view key) {
    for (const auto& entry : kIntegerKeys) {
        if (entry.key == key) {
            return &entry;
        }
    }
    return nullptr;
}

std::string_view restoreModeName(RestoreMode mode) {
    return kRestoreModeNames[static_cast<std::size_t>(mode)];
}

std::string_view fileSettingName(FileSetting setting) {
    return kFileSettingNames[static_cast<std::size_t>(setting)];
}

// Setting.ini, Temp and Database sit inside the data folder; only the default restore folder lies
// under the documents folder.
SettingsPaths SettingsPaths::forDataFolder(const std::filesystem::path& dataFolder,
                                           const std::filesystem::path& documentsFolder) {
    return SettingsPaths{dataFolder, dataFolder / "Setting.ini", dataFolder / "Temp",
                         dataFolder / "Database", documentsFolder / "Restore"};
}

// The documents folder comes from QStandardPaths' writable documents location, and the data folder
// from fs::dataFolder.
SettingsPaths SettingsPaths::standard() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return forDataFolder(fs::dataFolder(), documents.toStdString());
}

// Only exactly "true" or "false" changes the value: "TRUE" keeps the default.
bool readBool(const std::filesystem::path& file, std::string_view section, std::string_view key,
              bool defaultValue) {
    // A key absent from the file reads as the empty default here, so it keeps defaultValue.
    const std::string value = ini::readString(file, section, key, "");
    if (value == "true") {
        return true;
    }
    if (value == "false") {
        return false;
    }
    return defaultValue;
}

// Accepts "true" or "yes" through text::equalsIgnoreCase, unlike readBool's exact match; any other
// value, an absent key included, gives false.
bool readQuitNoQuery(const std::filesystem::path& file) {
    const std::string value = ini::readString(file, kSystem, "QuitNoQuery", "");
    return text::equalsIgnoreCase(value, "true") || text::equalsIgnoreCase(value, "yes");
}

SettingsFile::SettingsFile(SettingsPaths paths, secrets::SecretStore& secrets)
    : m_paths(std::move(paths)), m_secrets(secrets) {}

// Booleans and the disc type fall back to the defaults of a fresh Settings, integers to
// kIntegerKeys and strings to empty. Loading also creates the temporary and database folders.
Settings SettingsFile::load() const {
    Settings settings;
    loadSystem(settings.system);
    loadBurn(settings.burn);
    loadOther(settings.other);
    const std::string discType = ini::readString(file(), kArchive, "DiscType", "");
    settings.discType = discTypeByName(discType).value_or(settings.discType);
    settings.quitNoQuery = readQuitNoQuery(file());
    return settings;
}

void SettingsFile::loadSystem(SystemSettings& system) const {
    const auto& f = file();
    system.autoCheckUpdate = readBool(f, kSystem, "AutoCheckUpdate", system.autoCheckUpdate);
    system.finishEMailNotify = readBool(f, kSystem, "FinishEMailNotify", system.finishEMailNotify);
    system.email = ini::readString(f, kSystem, "email", "");
    system.smtpHost = ini::readString(f, kSystem, "SMTPHost", "");
    system.port = readInteger(f, "Port");
    system.username = ini::readString(f, kSystem, "Username", "");
    // A password left in clear by an older file still works until the next Apply
    // moves it into the secret store.
    auto secret = m_secrets.read(kPasswordSecret);
    // A failed read from the store and a missing secret both fall back to the file's Password key.
    if (secret.ok() && secret->has_value()) {
        system.password = **secret;
    } else {
        system.password = ini::readString(f, kSystem, "Password", "");
    }
    system.smtpCaFile = ini::readString(f, kSystem, "SMTPCAFile", "");
    // The folders come from TempPath and DatabasePath or from the defaults. They are created here,
    // and failures are ignored as createFolder describes.
    system.tempPath = temporaryFolder();
    system.databasePath = databaseFolder();
    createFolder(system.tempPath);
    createFolder(system.databasePath);
}

void SettingsFile::loadBurn(BurnSettings& burn) const {
    const auto& f = file();
    burn.splitFunction = readBool(f, kBurn, "SplitFunction", burn.splitFunction);
    burn.fileLess = readInteger(f, "FileLess");
    burn.discSpace = readInteger(f, "DiscSpace");
    burn.checksums = readBool(f, kBurn, "Checksums", burn.checksums);
    // Both loops read the per-type keys named in kDiscTypes and store each value at the index of
    // its type.
    for (const auto& info : kDiscTypes) {
        burn.spaceMb[static_cast<std::size_t>(info.type)] = readInteger(f, info.spaceKey);
    }
    for (const auto& info : kDiscTypes) {
        const std::string speed = ini::readString(f, kBurn, info.speedKey, "");
        // An empty or absent speed keeps that type's default rather than storing an empty text.
        if (!speed.empty()) {
            burn.speed[static_cast<std::size_t>(info.type)] = speed;
        }
    }
}

void SettingsFile::loadOther(OtherSettings& other) const {
    const auto& f = file();
    other.encode = readBool(f, kOther, "Encode", other.encode);
    other.prefix = ini::readString(f, kOther, "Prefix", "");
    other.suffix = ini::readString(f, kOther, "Suffix", "");
    other.serialNumder = readInteger(f, "SerialNumder");
    other.startValue = readInteger(f, "StartValue");
}

// The disc type, QuitNoQuery, the archive and restore devices and the restore options are not
// written here; each has its own writer.
Result<void> SettingsFile::store(const Settings& settings) const {
    const auto& s = settings.system;
    const auto& b = settings.burn;
    const auto& o = settings.other;
    FirstError outcome;
    auto keep = [&outcome](Result<void> step) { outcome.keep(std::move(step)); };
    keep(writeBool(kSystem, "AutoCheckUpdate", s.autoCheckUpdate));
    keep(writeBool(kSystem, "FinishEMailNotify", s.finishEMailNotify));
    keep(write(kSystem, "email", s.email));
    keep(write(kSystem, "SMTPHost", s.smtpHost));
    keep(writeInt(kSystem, "Port", s.port));
    keep(write(kSystem, "Username", s.username));
    keep(m_secrets.write(kPasswordSecret, s.password));
    keep(ini::removeKey(file(), kSystem, "Password"));  // never left in clear
    keep(write(kSystem, "SMTPCAFile", s.smtpCaFile));
    // Stores whatever folders the settings hold; after load those include the defaults, so the
    // file then names them explicitly.
    keep(write(kSystem, "TempPath", s.tempPath.string()));
    keep(write(kSystem, "DatabasePath", s.databasePath.string()));
    keep(writeBool(kBurn, "SplitFunction", b.splitFunction));
    keep(writeInt(kBurn, "FileLess", b.fileLess));
    keep(writeInt(kBurn, "DiscSpace", b.discSpace));
    keep(writeBool(kBurn, "Checksums", b.checksums));
    for (const auto& info : kDiscTypes) {
        keep(writeInt(kBurn, info.spaceKey, b.spaceMb[static_cast<std::size_t>(info.type)]));
    }
    for (const auto& info : kDiscTypes) {
        keep(write(kBurn, info.speedKey, b.speed[static_cast<std::size_t>(info.type)]));
    }
    keep(writeBool(kOther, "Encode", o.encode));
    keep(write(kOther, "Prefix", o.prefix));
    keep(write(kOther, "Suffix", o.suffix));
    keep(writeInt(kOther, "SerialNumder", o.serialNumder));
    keep(writeInt(kOther, "StartValue", o.startValue));
    return outcome.result();
}

RestoreOptions SettingsFile::loadRestoreOptions() const {
    const auto& f = file();
    RestoreOptions options;
    options.device = ini::readString(f, kRestore, "Device", "");
    // Only the exact SpecialPath name switches the mode; any other value keeps the default of a
    // fresh RestoreOptions.
    if (ini::readString(f, kRestore, "RestoreMode", "") ==
        restoreModeName(RestoreMode::SpecialPath)) {
        options.mode = RestoreMode::SpecialPath;
    }
    // Any value except exactly "false", including an absent key or "FALSE", enables the disc
    // folder.
    options.createDiscFolder = ini::readString(f, kRestore, "CreateDiscFolder", "") != "false";
    const std::string fileSetting = ini::readString(f, kRestore, "FileSetting", "");
    // An unmatched name leaves the default file setting; the three names are distinct, so at most
    // one matches.
    for (std::size_t i = 0; i < kFileSettingNames.size(); ++i) {
        if (kFileSettingNames[i] == fileSetting) {
            options.fileSetting = static_cast<FileSetting>(i);
        }
    }
    options.restorePath = readFolder(f, kRestore, "RestorePath", {});
    // With no RestorePath the default restore folder is used and created; a configured folder is
    // not created here.
    if (options.restorePath.empty()) {
        options.restorePath = m_paths.defaultRestoreFolder;
        createFolder(options.restorePath);
    }
    return options;
}

// Device is not written here; writeRestoreDevice stores it separately.
Result<void> SettingsFile::storeRestoreOptions(const RestoreOptions& options) const {
    FirstError outcome;
    outcome.keep(write(kRestore, "RestoreMode", restoreModeName(options.mode)));
    outcome.keep(writeBool(kRestore, "CreateDiscFolder", options.createDiscFolder));
    outcome.keep(write(kRestore, "FileSetting", fileSettingName(options.fileSetting)));
    outcome.keep(write(kRestore, "RestorePath", options.restorePath.string()));
    return outcome.result();
}

// Only ever writes "true"; nothing here clears the key again.
Result<void> SettingsFile::writeQuitNoQuery() const {
    return write(kSystem, "QuitNoQuery", "true");
}

Result<void> SettingsFile::writeArchiveDevice(std::string_view device) const {
    return write(kArchive, "Device", device);
}

std::string SettingsFile::readArchiveDevice() const {
    return ini::readString(file(), kArchive, "Device", "");
}

std::filesystem::path SettingsFile::temporaryFolder() const {
    return readFolder(file(), kSystem, "TempPath", m_paths.defaultTempFolder);
}

std::filesystem::path SettingsFile::databaseFolder() const {
    return readFolder(file(), kSystem, "DatabasePath", m_paths.defaultDatabaseFolder);
}

Result<void> SettingsFile::writeDiscType(DiscType type) const {
    return write(kArchive, "DiscType", discTypeInfo(type).name);
}

Result<void> SettingsFile::writeRestoreDevice(std::string_view device) const {
    return write(kRestore, "Device", device);
}

Result<void> SettingsFile::writeStartValue(std::int64_t value) const {
    return writeInt(kOther, "StartValue", value);
}

// Creates the data folder first so the ini file has a directory; a creation failure is ignored,
// and only the ini write's result is returned.
Result<void> SettingsFile::write(std::string_view section, std::string_view key,
                                 std::string_view value) const {
    std::error_code ignored;
    std::filesystem::create_directories(m_paths.dataFolder, ignored);
    return ini::writeString(file(), section, key, value);
}

Result<void> SettingsFile::writeInt(std::string_view section, std::string_view key,
                                    std::int64_t value) const {
    return write(section, key, std::to_string(value));
}

Result<void> SettingsFile::writeBool(std::string_view section, std::string_view key,
                                     bool value) const {
    // Writes the same "true" and "false" texts that readBool accepts exactly, so a stored value
    // reads back unchanged.
    return write(section, key, value ? "true" : "false");
}

}  // namespace lodestack::corvath
