/*
 * Holds the settings copy in m_current and sends every write through the SettingsFile it was
 * given. The constructor and load read the whole file, and only load announces that it did. apply
 * replaces the three edited sections, stores them, and compares against a copy taken beforehand to
 * decide which notices to send. setDiscType and setStartValue each change one value and write only
 * that key. The disc type is never taken from an edit.
 */
#include "app/settings/settings_model.h"

#include "app/core/language/numbers.h"
#include "app/core/log/log_writer.h"

namespace lodestack::corvath {

namespace {

std::size_t indexOf(DiscType type) {
    return static_cast<std::size_t>(type);
}

}  // namespace

SettingsModel::SettingsModel(const SettingsFile& file, QObject* parent)
    : QObject(parent), m_file(file) {
    m_current = m_file.load();
}

void SettingsModel::load() {
    m_current = m_file.load();
    emit loaded();
}

std::int64_t SettingsModel::capacityMb(DiscType type) const {
    return m_current.burn.spaceMb[indexOf(type)];
}

const std::string& SettingsModel::speed(DiscType type) const {
    return m_current.burn.speed[indexOf(type)];
}

std::uint64_t SettingsModel::discSizeBytes() const {
    // The capacity is widened to unsigned 64 bits before the multiplication, so the byte count is
    // computed at full width.
    return static_cast<std::uint64_t>(capacityMb(m_current.discType)) * kMegabyteBytes;
}

Result<void> SettingsModel::apply(const Settings& edited) {
    const Settings before = m_current;
    const DiscType type = before.discType;
    m_current.system = edited.system;
    m_current.burn = edited.burn;
    m_current.other = edited.other;
    auto stored = m_file.store(m_current);
    // The notices go out before the store result is checked. The copy already holds the edits, so
    // other screens follow them even when writing failed.
    if (before.burn.spaceMb != m_current.burn.spaceMb) {
        emit capacitiesChanged();
    }
    // Only the disc type current before the edit is compared. If DVD is current, a change to the
    // BD capacity sends capacitiesChanged but not discSizeChanged.
    if (capacityMb(type) != before.burn.spaceMb[indexOf(type)]) {
        emit discSizeChanged(discSizeBytes());
    }
    if (speed(type) != before.burn.speed[indexOf(type)]) {
        emit currentSpeedChanged(QString::fromStdString(speed(type)));
    }
    // The recount request goes out on every apply that leaves splitting off, whether or not
    // anything else changed.
    if (!m_current.burn.splitFunction) {
        emit recountRequested();
    }
    if (!stored) {
        WriteLog("Settings could not be written: %s", stored.error().message.c_str());
        return stored;
    }
    WriteLog("Setting is changed.");
    return {};
}

Result<void> SettingsModel::setDiscType(DiscType type) {
    m_current.discType = type;
    return m_file.writeDiscType(type);
}

Result<void> SettingsModel::setStartValue(std::int64_t value) {
    m_current.other.startValue = value;
    auto written = m_file.writeStartValue(value);
    // The notice is sent even when the write failed, and the failed result is still returned to
    // the caller.
    emit startValueAdvanced(value);
    return written;
}

std::int64_t largestStartValue(std::int64_t digits) {
    std::int64_t largest = 0;
    // Each step appends a 9: for 3 digits the value goes 9, 99, 999. For zero or negative digits
    // the loop does not run and the result is 0.
    for (std::int64_t i = 0; i < digits; ++i) {
        largest = largest * 10 + 9;
    }
    return largest;
}

}  // namespace lodestack::corvath
