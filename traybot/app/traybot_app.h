#pragma once
// The running instance: its window on the bus, the status window, the command
// queue and thread, the log, and the orderly end.

#include <memory>
#include <string>

#include "platform/bus/qt/qt_endpoint.h"
#include "platform/result.h"
#include "traybot/app/unwired_unit_dispatch.h"
#include "traybot/commands/cmd_thread.h"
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

private:
    explicit TraybotApp(std::string ownFileName);
    Result<void> openWindow();
    std::int64_t handleMessage(const bus::Message& message);
    void receiveCommand(const bus::Message& message);
    void requestClose();
    void shutdown();
    void logPlatformInformation();

    std::string m_ownFileName;
    SystemClock m_clock;
    SystemWindowBus m_windows;
    AutoloaderList m_units;
    CommandQueue m_queue;
    StatusGrid m_grid;
    TraybotLog m_log;
    UnwiredUnitDispatch m_unitDispatch;
    CommandDispatcher m_dispatcher;
    ReportSender m_reports;
    CommandCycle m_cycle;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<bus::QtEndpoint> m_endpoint;
    std::unique_ptr<TCmdThread> m_cmdThread;
};

}  // namespace lodestack::traybot
