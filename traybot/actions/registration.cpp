/*
 * Holds which caller owns a unit. `applyRegistration` checks each command against the holder
 * stored in the unit and lets "use" take a free unit and "release" free a held one. Holder changes
 * go to the unit under its lock, to the registry and the status key, and through `publishHolder`
 * to the saved file and the window row.
 */
#include "traybot/actions/registration.h"

#include <mutex>

#include "traybot/actions/action_texts.h"
#include "traybot/commands/command_texts.h"

namespace lodestack::traybot {

namespace {

std::string holderOf(const TDTXList& unit) {
    std::lock_guard guard(unit.lock);
    return unit.application;
}

void setHolder(TDTXList& unit, StatusStore& status, const std::string& caller) {
    {
        std::lock_guard guard(unit.lock);
        // Only the in-memory holder is guarded by the lock; the registry and status writes follow
        // outside it.
        unit.application = caller;
    }
    status.setRegistry(unit, {}, "Application", caller);
    status.setKey(unit, {}, "Application", caller);
}

void publishHolder(TDTXList& unit, StatusStore& status) {
    status.save(unit);
    status.updateRow(unit);
}

}  // namespace

void clearHolder(TDTXList& unit, StatusStore& status) {
    setHolder(unit, status, {});
}

std::optional<std::string_view> applyRegistration(CommandInfo& command, StatusStore& status) {
    TDTXList& unit = *command.autoloader;
    const std::string holder = holderOf(unit);
    if (!holder.empty()) {
        if (command.action == Action::Use) {
            // "use" is refused on any held unit, even by its own holder.
            return results::kInUse;
        }
        if (command.callerText != holder) {
            return results::kRegisteredByOther;
        }
        // A release by the holder frees the unit and still lets the command go on.
        if (command.action == Action::Release) {
            clearHolder(unit, status);
            publishHolder(unit, status);
        }
        return std::nullopt;
    }
    // On a free unit every action but "use" is refused.
    if (command.action != Action::Use) {
        return results::kNotRegistered;
    }
    setHolder(unit, status, command.callerText);
    publishHolder(unit, status);
    return std::nullopt;
}

}  // namespace lodestack::traybot
