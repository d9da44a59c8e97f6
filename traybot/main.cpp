// traybot: the autoloader tool. The first start stays running behind a tray icon;
// every later start hands its command line to it and ends.
#include <QApplication>
#include <QSystemTrayIcon>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/version/program_info.h"
#include "traybot/app/single_instance.h"
#include "traybot/app/traybot_app.h"
#include "traybot/units/registry.h"

using namespace lodestack;

namespace {

constexpr std::string_view kUsage =
    "Usage:\n"
    "  traybot            start, or hand over to the running traybot\n"
    "  traybot --show     bring the running traybot's window forward\n"
    "  traybot COMMAND... hand a command to the running traybot\n"
    "  traybot --help | --version\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered before the hand-over: a running instance must not receive them.
    if (version::answerInfoRequest(argc, argv, "traybot", kUsage, std::cout)) {
        return 0;
    }
    const std::vector<std::string> arguments(argv, argv + argc);
    auto decision = traybot::decideStart(arguments);
    if (decision.role == bus::StartRole::GiveUp) {
        std::fprintf(stderr, "traybot: no running instance could be reached or started\n");
    }
    if (decision.role != bus::StartRole::Run) {
        return 0;
    }
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !traybot::registerProgram(traybot::registryFile(), executable)) {
        return 0;  // without its registry entry the program does not start
    }

    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    auto app = traybot::TraybotApp::start(executable.filename().string());
    if (!app) {
        std::fprintf(stderr, "traybot: %s\n", app.error().message.c_str());
        return 1;
    }
    if (traybot::asksToShow(arguments)) {
        (*app)->showWindow();
    } else if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        std::printf(
            "traybot: this desktop has no system tray; \"traybot --show\" shows the window\n");
        std::fflush(stdout);
    }
    return QApplication::exec();
}
