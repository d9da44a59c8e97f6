#include "siblings/quarry/window/quarry_program.h"

#include <QApplication>
#include <iostream>

#include "platform/fs/folders.h"
#include "siblings/quarry/search/console_search.h"

namespace lodestack::quarry {

int runQuarry(QuarryMode mode, int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (wantsConsole(arguments)) {
        return runConsole(arguments, std::cout, std::cerr);
    }
    QApplication app(argc, argv);
    corvath::Language language(fs::programFolder());
    language.load();
    QuarryWindow window(mode, language, arguments.empty() ? std::string() : arguments.front());
    window.show();
    return app.exec();
}

}  // namespace lodestack::quarry
