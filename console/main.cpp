// lodestack: the console front end. Archive and restore jobs run through the same
// job drivers as corvath, with the console's JobUi; devices, jobs, search and
// report show what corvath's screens show.
#include <unistd.h>

#include <QCoreApplication>
#include <cstdlib>
#include <iostream>

#include "app/core/language/language.h"
#include "app/core/log/log_writer.h"
#include "app/core/settings/settings.h"
#include "app/core/tools/process_tool_launcher.h"
#include "console/archive_command.h"
#include "console/catalogue_commands.h"
#include "console/check_command.h"
#include "console/console_arguments.h"
#include "console/devices_command.h"
#include "console/restore_command.h"
#include "platform/fs/folders.h"
#include "platform/launch/launch.h"
#include "platform/secrets/secrets.h"
#include "platform/version/program_info.h"

namespace {

// A tool's last report comes just before it exits; one still running after this is
// hung and is killed.
constexpr std::chrono::seconds kToolExitGrace{10};

using namespace lodestack;
using namespace lodestack::console;

template <class... Visitors>
struct Overloaded : Visitors... {
    using Visitors::operator()...;
};

int runCommand(const ConsoleCommand& command, ConsoleContext& context) {
    return std::visit(
        Overloaded{
            [&](const ArchiveArguments& archive) { return runArchive(archive, context); },
            [&](const RestoreArguments& restore) { return runRestore(restore, context); },
            [&](const CheckArguments& check) { return runCheck(check, context); },
            [&](const DevicesArguments&) { return runDevices(context); },
            [&](const JobsArguments& jobs) { return runJobs(jobs, context); },
            [&](const SearchArguments& search) { return runSearch(search, context); },
            [&](const ReportArguments& report) { return runReport(report, context); },
            [&](const auto&) { return kExitDone; },  // --help and --version are done
        },
        command.action);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    auto command = parseCommandLine(arguments);
    if (!command) {
        std::cerr << "lodestack: " << command.error().message << "\nTry 'lodestack --help'.\n";
        return kExitUsage;
    }
    if (std::holds_alternative<HelpRequest>(command->action)) {
        std::cout << usageText();
        return kExitDone;
    }
    if (std::holds_alternative<VersionRequest>(command->action)) {
        std::cout << version::versionLine("lodestack");
        return kExitDone;
    }

    // traybot, started for an autoloader, is a Qt program with a tray icon: on a
    // machine without a display it runs on the offscreen platform, as a service.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    QCoreApplication app(argc, argv);
    const auto programFolder = fs::programFolder();
    const auto dataFolder = fs::dataFolder();
    const auto logFolder = dataFolder / "Log";
    std::error_code ignored;
    std::filesystem::create_directories(logFolder, ignored);
    const corvath::LogWriter log(logFolder / "log.txt");
    corvath::installLog(&log);

    corvath::Language language(programFolder);
    language.load();
    const auto secrets = secrets::openDefaultSecretStore();
    const corvath::SettingsFile settings(corvath::SettingsPaths::standard(), *secrets);
    corvath::ProcessToolLauncher launcher(programFolder);
    const auto drives = drives::makeDriveOps();
    ConsoleOutput output(std::cout, std::cerr,
                         {command->common.json, ::isatty(STDOUT_FILENO) == 1});
    ConsoleContext context{programFolder, dataFolder,      language,
                           settings,      launcher,        *drives,
                           output,        command->common, ::isatty(STDIN_FILENO) == 1};
    const int status = runCommand(*command, context);
    launch::settleBoundChildren(kToolExitGrace);
    corvath::installLog(nullptr);
    return status;
}
