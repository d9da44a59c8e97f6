/*
 * Builds the selection dialog and keeps it a mirror of SelectDeviceState: every user action
 * changes the state first, then render rewrites every list, radio and button from it. The watch's
 * device list reaches the window through refreshLists, which acts only while the window is shown.
 * An endpoint opened under the window title receives traybot's reports and passes those routed as
 * AutoloaderReport to the InitialSequence, whose end re-enables Initial; selectDevice runs the
 * dialog modally and returns the record taken on OK.
 */
#include "app/devices/select_device_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/core/language/text_loader.h"
#include "app/core/log/log_writer.h"
#include "platform/bus/qt/qt_endpoint.h"

namespace lodestack::corvath {

namespace {

constexpr std::string_view kPrefix = "SelectDevice";

// The object names let findChild locate the controls.
template <class Control>
Control* named(QWidget* parent, const char* name) {
    auto* control = new Control(parent);
    control->setObjectName(name);
    return control;
}

void fillList(QComboBox* box, const DeviceChoiceList& list) {
    // Signals are blocked while the box is rebuilt from scratch; a selected index of -1 leaves it
    // without a current item.
    const QSignalBlocker blocker(box);
    box->clear();
    for (const auto& record : list.entries) {
        box->addItem(QString::fromStdString(displayText(*record)));
    }
    box->setCurrentIndex(list.selected);
    box->setEnabled(list.enabled);
}

void showRadio(QRadioButton* radio, const RadioState& state) {
    const QSignalBlocker blocker(radio);
    radio->setChecked(state.checked);
    radio->setEnabled(state.enabled);
}

}  // namespace

TfrmSelectDevice::TfrmSelectDevice(DeviceList& devices, drives::DriveOps& trays,
                                   ToolLauncher& launcher, const Language& language,
                                   QWidget* parent)
    : QDialog(parent),
      m_devices(devices),
      m_trays(trays),
      m_language(language),
      m_sequence(launcher, [this] {
          // Runs however the sequence ends, also from within start when traybot cannot be
          // launched, so Initial is not left disabled.
          m_state.setInitialEnabled(true);
          render();
      }) {
    setObjectName("TfrmSelectDevice");
    setModal(true);
    buildControls();
    // loadTexts comes before openEndpoint, which opens the endpoint under the window title
    // loadTexts sets.
    loadTexts();
    openEndpoint();
    render();
}

TfrmSelectDevice::~TfrmSelectDevice() = default;

void TfrmSelectDevice::buildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog border
    m_pages = named<QTabWidget>(this, "pcSelectDevice");
    // Created without a parent; addTab reparents it to the tab widget.
    auto* page = named<QWidget>(nullptr, "tsDeviceList");
    m_pages->addTab(page, QString());
    layout->addWidget(m_pages);

    auto* choices = new QGridLayout(page);
    m_autoloaderRadio = named<QRadioButton>(page, "cbSelAutoloader");
    m_autoloaderList = named<QComboBox>(page, "cbAutoloaderItem");
    m_driveRadio = named<QRadioButton>(page, "cbSelCDROM");
    m_driveList = named<QComboBox>(page, "cbCDROMItem");
    // The state decides which radio is checked, also none of them.
    m_autoloaderRadio->setAutoExclusive(false);
    m_driveRadio->setAutoExclusive(false);
    m_autoloaderList->setMinimumContentsLength(32);
    m_driveList->setMinimumContentsLength(32);
    choices->addWidget(m_autoloaderRadio, 0, 0);
    choices->addWidget(m_autoloaderList, 0, 1);
    choices->addWidget(m_driveRadio, 1, 0);
    choices->addWidget(m_driveList, 1, 1);

    auto* instruct = named<QGroupBox>(page, "gbInstruct");
    auto* trayButtons = new QHBoxLayout(instruct);
    m_openTray = named<QPushButton>(instruct, "btnOpenTray");
    m_closeTray = named<QPushButton>(instruct, "btnCloseTray");
    m_initial = named<QPushButton>(instruct, "btnInitial");
    trayButtons->addWidget(m_openTray);
    trayButtons->addWidget(m_closeTray);
    trayButtons->addWidget(m_initial);
    choices->addWidget(instruct, 2, 0, 1, 2);

    auto* answers = new QHBoxLayout;
    answers->addStretch();
    m_ok = named<QPushButton>(this, "btnSDOK");
    m_ok->setProperty(kLanguageKeyProperty, "OK");
    auto* cancel = named<QPushButton>(this, "btnSDCancel");
    cancel->setProperty(kLanguageKeyProperty, "Cancel");
    answers->addWidget(m_ok);
    answers->addWidget(cancel);
    layout->addLayout(answers);

    // Each handler changes the state first and re-renders the whole window from it.
    connect(m_autoloaderRadio, &QRadioButton::clicked, this, [this] {
        m_state.selectAutoloaderRadio();
        render();
    });
    connect(m_driveRadio, &QRadioButton::clicked, this, [this] {
        m_state.selectDriveRadio();
        render();
    });
    // activated fires only on the user's choice, not for the setCurrentIndex in fillList.
    connect(m_autoloaderList, &QComboBox::activated, this, [this](int index) {
        m_state.selectAutoloaderEntry(index);
        render();
    });
    connect(m_driveList, &QComboBox::activated, this, [this](int index) {
        m_state.selectDriveEntry(index);
        render();
    });
    connect(m_openTray, &QPushButton::clicked, this, [this] { operateTray(m_openTray, true); });
    connect(m_closeTray, &QPushButton::clicked, this, [this] { operateTray(m_closeTray, false); });
    connect(m_initial, &QPushButton::clicked, this, &TfrmSelectDevice::startInitialise);
    connect(m_ok, &QPushButton::clicked, this, &TfrmSelectDevice::takeDevice);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSelectDevice::loadTexts() {
    setWindowTitle(languageText(m_language, "SelectDevice.frmSelectDevice"));
    m_pages->setTabText(0, languageText(m_language, "SelectDevice.tsDeviceList"));
    loadControlTexts(this, kPrefix, m_language);
}

void TfrmSelectDevice::openEndpoint() {
    auto opened = bus::QtEndpoint::open(windowTitle().toStdString(), this);
    // Without an endpoint the window still selects devices and moves trays, but startInitialise
    // refuses to run.
    if (!opened) {
        WriteLog("Device selection cannot receive autoloader reports: %s",
                 opened.error().message.c_str());
        return;
    }
    m_endpoint = std::move(opened.value());
    m_endpoint->setHandler([this](const bus::Message& message) -> std::int64_t {
        // Whatever routeReport yields other than an AutoloaderReport is ignored, and every message
        // is answered with kReportTaken.
        const RoutedReport routed = routeReport(message, m_sequence.awaited(), {});
        if (const auto* report = std::get_if<AutoloaderReport>(&routed)) {
            m_sequence.onReport(*report);
        }
        return kReportTaken;
    });
}

std::optional<bus::Handle> TfrmSelectDevice::handle() const {
    return m_endpoint ? std::optional(m_endpoint->handle()) : std::nullopt;
}

std::optional<DeviceRecord> TfrmSelectDevice::selectDevice() {
    // Reset first so Cancel leaves nothing behind; OK with nothing chosen yields an optional
    // holding a null record, not nullopt. exec runs its own event loop, so the watch's queued
    // readings keep arriving while the dialog is open.
    m_taken = nullptr;
    if (exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return m_taken;
}

void TfrmSelectDevice::showEvent(QShowEvent* event) {
    // Set before refreshLists, which does nothing while m_showing is false; the texts are reloaded
    // on each show.
    m_showing = true;
    loadTexts();
    refreshLists();  // at once rather than at the watch's next change
    QDialog::showEvent(event);
}

void TfrmSelectDevice::hideEvent(QHideEvent* event) {
    m_showing = false;
    QDialog::hideEvent(event);
}

void TfrmSelectDevice::refreshLists() {
    // A hidden window ignores the watch, so records it lists keep their listed flag until the next
    // show.
    if (!m_showing) {
        return;
    }
    m_state.refresh(m_devices);
    render();
}

void TfrmSelectDevice::render() {
    fillList(m_autoloaderList, m_state.autoloaders());
    fillList(m_driveList, m_state.drives());
    showRadio(m_autoloaderRadio, m_state.autoloaderRadio());
    showRadio(m_driveRadio, m_state.driveRadio());
    m_openTray->setEnabled(m_state.trayButtonsEnabled());
    m_closeTray->setEnabled(m_state.trayButtonsEnabled());
    m_initial->setEnabled(m_state.initialEnabled());
    m_ok->setEnabled(m_state.okEnabled());
}

// A tray that does not move is not reported: the operator sees it.
void TfrmSelectDevice::operateTray(QPushButton* button, bool open) {
    // The button is disabled for the synchronous tray call; with no chosen device nothing moves,
    // and the call's result is discarded.
    button->setEnabled(false);
    if (const DeviceRecord device = m_state.chosenDevice()) {
        (void)(open ? m_trays.openTray(device->drive) : m_trays.closeTray(device->drive));
    }
    button->setEnabled(true);
}

void TfrmSelectDevice::startInitialise() {
    const DeviceRecord autoloader = m_state.autoloaders().selectedRecord();
    // Only a checked autoloader radio with a selected entry and an open endpoint starts the
    // sequence.
    if (!m_state.autoloaderRadio().checked || !autoloader || !m_endpoint) {
        return;
    }
    // Initial stays disabled until the sequence's onEnded callback enables it again.
    m_state.setInitialEnabled(false);
    render();
    m_sequence.start(m_endpoint->handle(), autoloader->robotId);
}

void TfrmSelectDevice::takeDevice() {
    m_taken = m_state.chosenDevice();
    accept();
}

}  // namespace lodestack::corvath
