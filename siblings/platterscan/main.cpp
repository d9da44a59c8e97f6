// platterscan: the disc list window of a restore job.
#include <QApplication>
#include <cstdio>
#include <iostream>

#include "platform/fs/folders.h"
#include "platform/version/program_info.h"
#include "siblings/platterscan/disc_list_form.h"

int main(int argc, char** argv) {
    // --help and --version are answered on standard output and end the program before any window
    // is created.
    if (lodestack::version::answerInfoRequest(
            argc, argv, "platterscan",
            "Usage:\n"
            "  platterscan        open the disc list window of a restore job\n"
            "  platterscan --help | --version\n",
            std::cout)) {
        return 0;
    }
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(true);
    lodestack::platterscan::DiscListForm form(
        lodestack::platterscan::discListTitle(lodestack::fs::programFolder()));
    // Without an endpoint no record could reach the window, so the error is printed and the
    // program exits with 1 instead of showing the form.
    if (auto listening = form.listen(); !listening) {
        std::fprintf(stderr, "platterscan: %s\n", listening.error().message.c_str());
        return 1;
    }
    form.show();
    // Because the application quits when its last window closes, a close message sent to the form
    // ends the event loop.
    return app.exec();
}
