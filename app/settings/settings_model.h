#pragma once
// The in-memory copy of the settings that the rest of corvath reads: the last
// loaded or applied values, the disc size of the current disc type, and the
// notices other screens act on when Apply changes what they show.

#include <QObject>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/settings/settings.h"

namespace lodestack::corvath {

class SettingsModel : public QObject {
    Q_OBJECT
public:
    explicit SettingsModel(const SettingsFile& file, QObject* parent = nullptr);

    const SettingsFile& file() const { return m_file; }
    const Settings& current() const { return m_current; }

    // Reads every key again; unapplied edits elsewhere are not touched.
    void load();

    std::int64_t capacityMb(DiscType type) const;
    const std::string& speed(DiscType type) const;
    // The current disc type's capacity in bytes (the archive screen's counting).
    std::uint64_t discSizeBytes() const;

    // Writes every [System], [Burn] and [Other] key from `edited` and takes them
    // into the copy; then tells the other screens what changed, in this order:
    // capacities, the current type's capacity, its speed, the recount request.
    Result<void> apply(const Settings& edited);

    // The disc type dialog's OK: [Archive] DiscType and the disc size.
    Result<void> setDiscType(DiscType type);
    // The archive driver advances the disc serial counter after every disc.
    Result<void> setStartValue(std::int64_t value);
    // The archive screen turned splitting on for this program run; nothing is
    // written (the settings screen shows it as an unapplied edit).
    void turnSplittingOnForRun() { emit splittingTurnedOnForRun(); }

signals:
    void loaded();
    // Refill the disc type dialog's list.
    void capacitiesChanged();
    // The current disc type's capacity changed: update the archive size display.
    void discSizeChanged(quint64 discSizeBytes);
    // The current disc type's speed changed: rebuild the disc type dialog's speed
    // list; its chosen speed follows chosenSpeedAfterChange.
    void currentSpeedChanged(QString speed);
    // Splitting is off: recount the archive list when the archive screen is next
    // shown (when the list is not empty).
    void recountRequested();
    // Tick the settings screen's splitting box, unapplied: Apply or a reload decides.
    void splittingTurnedOnForRun();
    // The archive driver advanced the disc serial counter (already stored).
    void startValueAdvanced(qint64 value);

private:
    const SettingsFile& m_file;
    Settings m_current;
};

// The largest start value a counter of `digits` digits can show (3 -> 999).
std::int64_t largestStartValue(std::int64_t digits);

}  // namespace lodestack::corvath
