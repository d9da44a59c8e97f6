#pragma once
// TfrmSelectDisc: the disc type of the next jobs, with the capacities and the burn
// speed of the settings screen. The type is stored in the settings file; a smaller
// type with splitting off has the screen recount its sources shortly after.

#include <QDialog>
#include <QTimer>
#include <string>

#include "app/archive/screen/archive_settings.h"
#include "app/core/language/language.h"

class QComboBox;

namespace lodestack::corvath {

// What the disc type dialog asks of the archive screen.
class DiscTypeHost {
public:
    virtual ~DiscTypeHost() = default;
    virtual bool hasSources() const = 0;
    virtual void discTypeChanged() = 0;  // new capacity: update the size display
    virtual void setDiscTypeLabel(const std::string& label) = 0;
    virtual void recountForNewDisc() = 0;  // files may now be larger than one disc
};

class SelectDiscDialog : public QDialog {
    Q_OBJECT
public:
    SelectDiscDialog(const Language& language, const SettingsFile& settingsFile,
                     ArchiveSettings& settings, DiscTypeHost& host, QWidget* parent = nullptr);

    // The five types with their current capacities; the settings' type is chosen.
    void fill();
    // The settings' speed for the current type changed: the list ends at the new
    // speed, and the chosen speed follows chosenSpeedAfterChange.
    void rebuildSpeeds();
    // The speed the job writes at ("8X", "MAX").
    std::string chosenSpeed() const;
    std::string labelText() const;  // "DVD (4,482 MB)"
    QComboBox* discList() const { return m_discs; }
    QComboBox* speedList() const { return m_speeds; }
    const QTimer& checkTimer() const { return m_check; }

    int choose();  // modal

public slots:
    void reject() override;  // the close box is Cancel

private:
    void typeChosen(int index);
    void confirm();

    const Language& m_language;
    const SettingsFile& m_settingsFile;
    ArchiveSettings& m_settings;
    DiscTypeHost& m_host;
    QComboBox* m_discs = nullptr;
    QComboBox* m_speeds = nullptr;
    QTimer m_check;  // tmrCheck
    int m_rememberedSpeed = -1;
};

}  // namespace lodestack::corvath
