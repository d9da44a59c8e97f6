#pragma once
// Where the actions and the evaluation publish a unit's state: its status file
// (kept in memory, saved as a whole), its registry key and its row in the status
// window. Key changes and saves of one unit are serialised by the unit's lock.

#include <mutex>
#include <string>
#include <string_view>

#include "traybot/units/autoloader.h"
#include "traybot/units/unit_store.h"
#include "traybot/view/status_grid.h"

namespace lodestack::traybot {

class StatusStore {
public:
    virtual ~StatusStore() = default;
    // A key of the status file; an empty section means the unit's own section.
    virtual void setKey(TDTXList& unit, std::string_view section, std::string_view key,
                        std::string_view value) = 0;
    virtual void save(TDTXList& unit) = 0;
    // "Status" of the unit's own section as the file on disk holds it.
    virtual std::string savedStatus(const TDTXList& unit) = 0;
    // A value of the unit's registry key, or of its subkey when one is named.
    virtual void setRegistry(TDTXList& unit, std::string_view subkey, std::string_view name,
                             std::string_view value) = 0;
    virtual void updateRow(const TDTXList& unit) = 0;

    void setStatus(TDTXList& unit, std::string_view value) { setKey(unit, {}, "Status", value); }
};

// The units' store and rows in the grid. Failed writes are ignored: the in-memory
// state stays as it is.
class UnitStatusStore final : public StatusStore {
public:
    UnitStatusStore(const UnitStore& store, StatusGrid& grid) : m_store(store), m_grid(grid) {}

    void setKey(TDTXList& unit, std::string_view section, std::string_view key,
                std::string_view value) override;
    void save(TDTXList& unit) override;
    std::string savedStatus(const TDTXList& unit) override;
    void setRegistry(TDTXList& unit, std::string_view subkey, std::string_view name,
                     std::string_view value) override;
    void updateRow(const TDTXList& unit) override;

private:
    const UnitStore& m_store;
    std::mutex m_registryLock;  // the registry file is shared by every unit
    StatusGrid& m_grid;
};

}  // namespace lodestack::traybot
