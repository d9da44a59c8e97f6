#include "app/core/tools/process_tool_launcher.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "app/core/log/log_writer.h"

namespace lodestack::corvath {

ProcessToolLauncher::ProcessToolLauncher(std::filesystem::path programFolder)
    : m_programFolder(std::move(programFolder)) {}

Result<void> ProcessToolLauncher::start(Tool tool, std::string_view parameters, ToolExit onExit) {
    const auto program = m_programFolder / toolInfo(tool).fileName;
    launch::ExitNotice notice;
    if (onExit) {
        // The notice arrives on a watcher thread; the driver runs on the UI thread.
        notice = [onExit](const launch::ChildExit& exit) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [onExit, exit] { onExit(exit); },
                Qt::QueuedConnection);
        };
    }
    // traybot is one service for every job and program: a job's end is not its end.
    const auto lifetime =
        tool == Tool::Traybot ? launch::Lifetime::Detached : launch::Lifetime::Bound;
    auto started = launch::launch(program, parameters, true, std::move(notice), lifetime);
    if (!started) {
        WriteLog("%s could not be started: %s", program.c_str(), started.error().message.c_str());
        return started.error();
    }
    return {};
}

}  // namespace lodestack::corvath
