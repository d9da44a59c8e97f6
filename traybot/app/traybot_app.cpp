/*
 * Starts and runs the single traybot instance. start builds the app, opens its bus endpoint under
 * the window title, starts the command thread over the shared command cycle, logs platform facts
 * and starts discovery. Copy-data messages become CommandInfo records on the queue, which the
 * command thread works through. Grid changes and close requests from other threads reach the
 * window as queued Qt calls. shutdown stops the threads and workers before it blanks and clears
 * the units and queue they use.
 */
#include "traybot/app/traybot_app.h"

#include <QApplication>
#include <QMetaObject>

#include <system_error>

#include "traybot/app/single_instance.h"
#include "traybot/commands/receipt.h"
#include "traybot/log/platform_info.h"
#include "traybot/units/registry.h"
#include "traybot/units/status_file.h"
#include "traybot/units/unit_shutdown.h"

namespace lodestack::traybot {

namespace {

constexpr std::uint64_t kScClose = 0xF060;
// Masking drops the low four bits before the compare, so a wParam of 0xF063 still matches kScClose
// (0xF063 & 0xFFF0 = 0xF060).
constexpr std::uint64_t kSysCommandMask = 0xFFF0;  // the low bits are the system's own

std::filesystem::path logFolder() {
    return fs::dataFolder() / "Log";
}

}  // namespace

// The endpoint is opened before the command and event threads exist, so a failure returns its
// error and the half-built app is destroyed with no thread of those to stop.
Result<std::unique_ptr<TraybotApp>> TraybotApp::start(std::string ownFileName) {
    std::unique_ptr<TraybotApp> app(new TraybotApp(std::move(ownFileName)));
    if (auto opened = app->openWindow(); !opened) {
        return opened.error();
    }
    // The command thread begins its passes as soon as it is constructed.
    app->m_cmdThread = std::make_unique<TCmdThread>(app->m_cycle);
    app->logPlatformInformation();
    app->startDiscovery();
    return app;
}

TraybotApp::TraybotApp(std::string ownFileName)
    : m_ownFileName(std::move(ownFileName)),
      m_log(logFolder(), m_clock),
      m_dispatcher(m_unitDispatch, m_queue),
      m_reports(m_windows, m_clock),
      m_cycle(CommandCycleParts{m_queue, m_dispatcher, m_reports, m_windows, m_units,
                                [this] { requestClose(); }}),
      m_store(registryFile(), reportFolder()) {
    std::error_code ignored;
    std::filesystem::create_directory(reportFolder(), ignored);
    m_form = std::make_unique<TForm1>(m_grid, [this] { shutdown(); });
    // Rows change on other threads; the window redraws on its own thread.
    m_grid.setChangeListener([form = m_form.get()] {
        // Queued, so refreshGrid runs later on the form's thread, whichever thread changed a row.
        QMetaObject::invokeMethod(form, &TForm1::refreshGrid, Qt::QueuedConnection);
    });
}

// The null checks cover an app whose start returned before creating these threads.
TraybotApp::~TraybotApp() {
    if (m_cmdThread) {
        m_cmdThread->stop();
    }
    if (m_eventThread) {
        m_eventThread->stop();
    }
    m_workers.stop();
}

void TraybotApp::showWindow() {
    m_form->restore();
}

void TraybotApp::startDiscovery() {
    std::vector<std::unique_ptr<usb::UsbTopology>> topologies;
    topologies.push_back(usb::makeSystemTopology());
    topologies.push_back(usb::makeSimulatedTopology(usb::simUsbFolder()));
    m_topology = usb::combineTopologies(std::move(topologies));
    // The ports hold references to app members and a lambda over `this`, so they live on the heap
    // for the app's whole life.
    m_discoveryPorts = std::make_unique<DiscoveryPorts>(
        DiscoveryPorts{*m_topology, openRobotLink, *m_trays, m_clock, m_store, m_grid,
                       [this](std::string_view line) { m_log.write(line); }, m_discoveryTasks});
    m_eventThread = std::make_unique<TEventThread>(m_units, *m_discoveryPorts,
                                                   [this] { m_evaluator.evaluateAll(); });
    m_eventThread->start();
}

Result<void> TraybotApp::openWindow() {
    auto endpoint = bus::QtEndpoint::open(kWindowTitle);
    if (!endpoint) {
        return endpoint.error();
    }
    m_endpoint = std::move(endpoint.value());
    m_endpoint->setHandler([this](const bus::Message& message) { return handleMessage(message); });
    return {};
}

std::int64_t TraybotApp::handleMessage(const bus::Message& message) {
    switch (message.kind) {
        case bus::Kind::CopyData:
            receiveCommand(message);
            break;
        case bus::Kind::Close:
            m_form->close();  // hides, unless the program is closing for real
            break;
        case bus::Kind::SysCommand:
            if ((message.wParam & kSysCommandMask) == bus::kScRestore) {
                m_form->restore();
            } else if ((message.wParam & kSysCommandMask) == kScClose) {
                m_form->hideToTray();
            }
            break;
        case bus::Kind::DeviceChange:
            break;
    }
    // Every message kind, including the ignored device changes, is answered with 1.
    return 1;
}

// A text in any other layout is ignored, and answered like every copy-data.
void TraybotApp::receiveCommand(const bus::Message& message) {
    const auto strings = bus::decodeStrings(message.payload);
    // A payload that cannot be decoded, or one with other than exactly one string, queues nothing.
    if (!strings || strings->size() != 1) {
        return;
    }
    m_queue.append(
        std::make_shared<CommandInfo>(commandTextOf(strings->front(), m_ownFileName), message.tag));
}

// Called on the command thread after "DONE" went out.
void TraybotApp::requestClose() {
    QMetaObject::invokeMethod(m_form.get(), &TForm1::closeForReal, Qt::QueuedConnection);
}

// Queued commands are dropped without answers. Workers end their waits and finish
// the move at hand first: they still hold commands, units and status files.
void TraybotApp::shutdown() {
    m_cmdThread->stop();
    m_eventThread->stop();
    m_workers.stop();
    // Runs only after the threads and workers have stopped, so none of them touches the units
    // while they are blanked and cleared.
    blankUnitsAtExit(m_units, registryFile(), reportFolder());
    m_queue.clear();
    m_units.clear();
    m_endpoint.reset();
    QApplication::quit();
}

void TraybotApp::logPlatformInformation() {
    for (const std::string& line : platformInfoLines(readPlatformFacts())) {
        m_log.write(line);
    }
}

}  // namespace lodestack::traybot
