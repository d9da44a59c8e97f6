/*
 * Lets the operator pick the job's disc type from a combo box that lists every type with its
 * capacity, and keeps a hidden speed list for the chosen type. fill() loads both lists from the
 * settings and choose() loads the language texts and runs the dialog. confirm() stores the type in
 * the settings file and in the settings in memory and tells the host, while reject() puts both
 * combo boxes back. When a change makes discs smaller while split is off and sources exist, a
 * single-shot timer asks the host to recount.
 */
#include "app/archive/screen/select_disc_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/archive/screen/disc_choice.h"
#include "app/core/language/text_loader.h"
#include "app/core/log/log_writer.h"

namespace lodestack::corvath {

namespace {

// The delay lets confirm() finish and accept() close the dialog before the host recounts.
constexpr int kCheckDelayMs = 200;

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

DiscType typeAt(int index) {
    // Indices outside 0 to 4 are clamped, so a cleared combo box, at index -1, maps to the first
    // entry.
    return kDiscTypes[static_cast<std::size_t>(std::clamp(index, 0, 4))].type;
}

}  // namespace

SelectDiscDialog::SelectDiscDialog(const Language& language, const SettingsFile& settingsFile,
                                   ArchiveSettings& settings, DiscTypeHost& host, QWidget* parent)
    : QDialog(parent),
      m_language(language),
      m_settingsFile(settingsFile),
      m_settings(settings),
      m_host(host) {
    setObjectName("TfrmSelectDisc");
    setModal(true);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("tabs");
    auto* page = new QWidget;
    page->setObjectName("tsDiscOption");
    m_discs = new QComboBox(page);
    m_discs->setObjectName("cbSelectDisc");
    m_speeds = new QComboBox(page);
    m_speeds->setObjectName("cbBurnSpeed");
    m_speeds->hide();  // the job writes at the settings screen's speed
    auto* speedLabel = new QLabel(page);
    speedLabel->setObjectName("stBurnSpeed");
    speedLabel->hide();
    auto* pageLayout = new QVBoxLayout(page);
    for (const char* name : {"stSDComment", "stSelectDisc"}) {
        auto* label = new QLabel(page);
        label->setObjectName(name);
        label->setWordWrap(true);
        pageLayout->addWidget(label);
    }
    pageLayout->addWidget(m_discs);
    pageLayout->addWidget(speedLabel);
    pageLayout->addWidget(m_speeds);
    pageLayout->addStretch();
    tabs->addTab(page, {});
    connect(m_discs, &QComboBox::currentIndexChanged, this, &SelectDiscDialog::typeChosen);

    auto* ok = new QPushButton(this);
    ok->setObjectName("btnSDOK");
    ok->setProperty(kLanguageKeyProperty, "OK");
    connect(ok, &QPushButton::clicked, this, &SelectDiscDialog::confirm);
    auto* cancel = new QPushButton(this);
    cancel->setObjectName("btnSDCancel");
    cancel->setProperty(kLanguageKeyProperty, "Cancel");
    connect(cancel, &QPushButton::clicked, this, &SelectDiscDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);

    m_check.setObjectName("tmrCheck");
    m_check.setSingleShot(true);
    m_check.setInterval(kCheckDelayMs);
    connect(&m_check, &QTimer::timeout, this, [this] { m_host.recountForNewDisc(); });
}

void SelectDiscDialog::fill() {
    // The blocker stops clear() and addItem from firing typeChosen for each change. typeChosen is
    // called once by hand below.
    const QSignalBlocker quiet(m_discs);
    m_discs->clear();
    for (const auto& info : kDiscTypes) {
        m_discs->addItem(qs(discTypeItemText(info.type, m_settings.capacityMb(info.type))));
    }
    // The settings' DiscType value is used as the combo index, while typeAt maps an index back
    // through kDiscTypes, so both depend on the same order.
    m_discs->setCurrentIndex(static_cast<int>(m_settings.current().discType));
    typeChosen(m_discs->currentIndex());
    // The speed is remembered so that reject() can restore it.
    m_rememberedSpeed = m_speeds->currentIndex();
}

void SelectDiscDialog::typeChosen(int index) {
    const DiscType type = typeAt(index);
    m_speeds->clear();
    for (const auto speed :
         speedsUpTo(type, m_settings.current().burn.speed[static_cast<std::size_t>(type)])) {
        m_speeds->addItem(qs(speed));
    }
    // The last offered speed is selected. That is the settings' chosen speed whenever the settings
    // offer it.
    m_speeds->setCurrentIndex(m_speeds->count() - 1);
}

void SelectDiscDialog::rebuildSpeeds() {
    const DiscType type = typeAt(m_discs->currentIndex());
    // The current choice is read before typeChosen rebuilds the list and resets the selection.
    const std::string chosen = chosenSpeedAfterChange(
        type, chosenSpeed(), m_settings.current().burn.speed[static_cast<std::size_t>(type)]);
    typeChosen(m_discs->currentIndex());
    // If that speed is still in the new list it stays selected; otherwise the last speed stays.
    if (const int kept = m_speeds->findText(qs(chosen)); kept >= 0) {
        m_speeds->setCurrentIndex(kept);
    }
    m_rememberedSpeed = m_speeds->currentIndex();
}

std::string SelectDiscDialog::chosenSpeed() const {
    return m_speeds->currentText().toStdString();
}

std::string SelectDiscDialog::labelText() const {
    const DiscType type = m_settings.current().discType;
    return discTypeLabel(type, m_settings.capacityMb(type));
}

int SelectDiscDialog::choose() {
    setWindowTitle(languageText(m_language, "SelectDisc.frmSelectDisc"));
    loadControlTexts(this, "SelectDisc", m_language);
    findChild<QTabWidget*>("tabs")->setTabText(0,
                                               languageText(m_language, "SelectDisc.tsDiscOption"));
    return exec();
}

void SelectDiscDialog::confirm() {
    const DiscType chosen = typeAt(m_discs->currentIndex());
    const DiscType previous = m_settings.current().discType;
    // A failure to store the type is only logged. The type is still applied to the settings in
    // memory for this session.
    if (auto written = m_settingsFile.writeDiscType(chosen); !written) {
        WriteLog("Disc type could not be stored: %s", written.error().message.c_str());
    }
    if (chosen != previous) {
        // A recount is scheduled only when split is off, sources are listed, and the new type
        // holds fewer megabytes than the previous one.
        if (!m_settings.current().burn.splitFunction && m_host.hasSources() &&
            m_settings.capacityMb(chosen) < m_settings.capacityMb(previous)) {
            m_check.start();
        }
        m_settings.setDiscType(chosen);
        // The host is told only when the type really changed, but the label below is set in every
        // case.
        m_host.discTypeChanged();
    }
    const std::string label = labelText();
    m_host.setDiscTypeLabel(label);
    m_rememberedSpeed = m_speeds->currentIndex();
    WriteLog("Disc Type is changed: %s", label.c_str());
    accept();
}

void SelectDiscDialog::reject() {
    // The operator's unconfirmed pick is undone, so the next opening shows the stored type.
    // Changing the index runs typeChosen, which resets the speeds, so the remembered speed is
    // restored after it.
    const int settingsIndex = static_cast<int>(m_settings.current().discType);
    if (m_discs->currentIndex() != settingsIndex) {
        m_discs->setCurrentIndex(settingsIndex);
    }
    // The index is checked against the count, since the rebuilt list can be shorter than it was
    // when the speed was remembered.
    if (m_rememberedSpeed >= 0 && m_rememberedSpeed < m_speeds->count()) {
        m_speeds->setCurrentIndex(m_rememberedSpeed);
    }
    QDialog::reject();
}

}  // namespace lodestack::corvath
