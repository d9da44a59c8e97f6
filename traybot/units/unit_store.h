#pragma once
// Where a unit is published: its registry subkey (a section of the registry file,
// "<robot ID>" and "<robot ID>/<subkey>") and its status file in the report folder.
// Failed writes are ignored by design: the in-memory state stays as it is and the
// next change publishes it again.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "traybot/units/autoloader.h"

namespace lodestack::traybot {

class UnitStore {
public:
    UnitStore(std::filesystem::path registryFile, std::filesystem::path statusFolder)
        : m_registry(std::move(registryFile)), m_statusFolder(std::move(statusFolder)) {}

    const std::filesystem::path& registryFile() const { return m_registry; }
    const std::filesystem::path& statusFolder() const { return m_statusFolder; }

    // Creates or opens the unit's subkey; fails when the registry file cannot be written.
    Result<void> openKey(std::string_view robotId) const;

    // Values of the unit's key, or of its subkey ("Writer", "Printer") when given.
    void setText(std::string_view robotId, std::string_view key, std::string_view value,
                 std::string_view subkey = {}) const;
    // A DWORD, kept as decimal text.
    void setNumber(std::string_view robotId, std::string_view key, unsigned value,
                   std::string_view subkey = {}) const;

    // Writes the unit's statusLines as its whole status file; the caller holds unit.lock.
    void saveStatusFile(const TDTXList& unit) const;

private:
    std::filesystem::path m_registry;
    std::filesystem::path m_statusFolder;
};

}  // namespace lodestack::traybot
