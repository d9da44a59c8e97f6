#pragma once
// The settings the archive screen and its dialogs work with: the settings screen's
// in-memory copy (capacities, speeds, splitting, disc type). The settings screen
// implements this; until it is there, or in tests, a plain copy stands in.

#include <cstdint>

#include "app/core/settings/settings.h"

namespace lodestack::corvath {

class ArchiveSettings {
public:
    virtual ~ArchiveSettings() = default;
    virtual const Settings& current() const = 0;
    // Splitting on for this program run (the settings screen's check box is ticked
    // and its edits count as not yet applied; the file is written on Apply only).
    virtual void turnSplittingOn() = 0;
    virtual void setDiscType(DiscType type) = 0;

    std::int64_t capacityMb(DiscType type) const;
    std::int64_t currentCapacityMb() const { return capacityMb(current().discType); }
    // Files above this size need splitting.
    std::uint64_t discSizeBytes() const;
};

class PlainArchiveSettings : public ArchiveSettings {
public:
    explicit PlainArchiveSettings(Settings settings) : m_settings(std::move(settings)) {}
    const Settings& current() const override { return m_settings; }
    void turnSplittingOn() override { m_settings.burn.splitFunction = true; }
    void setDiscType(DiscType type) override { m_settings.discType = type; }
    Settings& edit() { return m_settings; }

private:
    Settings m_settings;
};

}  // namespace lodestack::corvath
