#pragma once
// The running instance: its window on the bus, the status window, the command
// queue and thread, the log, and the orderly end.

#include <memory>
#include <string>

#include "platform/bus/qt/qt_endpoint.h"
#include "platform/result.h"
#include "traybot/actions/unit_dispatch.h"
#include "traybot/commands/cmd_thread.h"
#include "traybot/discovery/event_thread.h"
#include "traybot/discovery/task_threads.h"
#include "traybot/evaluation/unit_evaluator.h"
#include "traybot/log/traybot_log.h"
#include "traybot/ports/clock.h"
#include "traybot/reports/report_sender.h"
#include "traybot/view/main_form.h"

namespace lodestack::traybot {

class TraybotApp {
public:
    // ownFileName: the executable's file name, a program word in received texts.
    static Result<std::unique_ptr<TraybotApp>> start(std::string ownFileName);
    ~TraybotApp();

    // Brings the status window forward (a first start with --show).
    void showWindow();

private:
    explicit TraybotApp(std::string ownFileName);
    Result<void> openWindow();
    std::int64_t handleMessage(const bus::Message& message);
    void receiveCommand(const bus::Message& message);
    void requestClose();
    void shutdown();
    void logPlatformInformation();
    void startDiscovery();

    std::string m_ownFileName;
    SystemClock m_clock;
    SystemWindowBus m_windows;
    AutoloaderList m_units;
    CommandQueue m_queue;
    StatusGrid m_grid;
    TraybotLog m_log;
    // The unit actions: their workers, what the workers talk to, and the evaluation
    // that the event thread runs. The status store only keeps a reference to m_store.
    std::unique_ptr<TrayOps> m_trays = makeDeviceTrayOps();
    ChannelUnitRobot m_robot{m_clock};
    UnitStatusStore m_statusStore{m_store, m_grid};
    ThreadLauncher m_workers;
    WorkerPorts m_workerPorts{m_robot,
                              *m_trays,
                              m_statusStore,
                              m_clock,
                              [this](std::string_view line) { m_log.write(line); },
                              m_workers};
    SystemCallerWindows m_callers;
    ActionDispatch m_unitDispatch{m_workerPorts, m_units, m_callers};
    UnitEvaluator m_evaluator{m_units, m_workerPorts};
    CommandDispatcher m_dispatcher;
    ReportSender m_reports;
    CommandCycle m_cycle;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<bus::QtEndpoint> m_endpoint;
    std::unique_ptr<TCmdThread> m_cmdThread;

    // Discovery: real USB hubs and simulated units side by side.
    std::unique_ptr<usb::UsbTopology> m_topology;
    UnitStore m_store;
    TaskThreads m_discoveryTasks;
    std::unique_ptr<DiscoveryPorts> m_discoveryPorts;
    std::unique_ptr<TEventThread> m_eventThread;
};

}  // namespace lodestack::traybot
