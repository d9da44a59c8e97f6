/*
 * Entry point of both search tools. It answers --help and --version, runs a console search when
 * the arguments ask for one, and otherwise opens the search window on the first argument.
 */
#include "siblings/quarry/window/quarry_program.h"

#include <QApplication>
#include <iostream>
#include <string>

#include "platform/fs/folders.h"
#include "platform/version/program_info.h"
#include "siblings/quarry/search/console_search.h"

namespace lodestack::quarry {

namespace {

std::string usageText(const std::string& program) {
    const std::string lead = "  " + program;
    const std::string location =
        program == "quarryall" ? "a database folder" : "a job's index database";
    return "Usage:\n" + lead + " [LOCATION]   open the search window\n" + lead +
           " --query MASK [--min-size N[K|M|G]] [--max-size N[K|M|G]]\n"
           "            [--from yyyy-mm-dd] [--to yyyy-mm-dd] [--json] LOCATION\n" +
           lead + " --help | --version\nLOCATION is " + location + ".\n";
}

}  // namespace

int runQuarry(QuarryMode mode, int argc, char** argv) {
    const std::string program = mode == QuarryMode::AllJobs ? "quarryall" : "quarryone";
    // The usage text names the kind of location this tool takes, for example "a database folder"
    // for quarryall.
    if (version::answerInfoRequest(argc, argv, program, usageText(program), std::cout)) {
        return 0;
    }
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (wantsConsole(arguments)) {
        return runConsole(arguments, std::cout, std::cerr);
    }
    // The QApplication is created only on the window path, so a console run never makes one.
    QApplication app(argc, argv);
    corvath::Language language(fs::programFolder());
    language.load();
    // Only the first argument is taken as the location; with no arguments the location is an empty
    // string.
    QuarryWindow window(mode, language, arguments.empty() ? std::string() : arguments.front());
    window.show();
    return app.exec();
}

}  // namespace lodestack::quarry
