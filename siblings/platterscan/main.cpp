// platterscan: the disc list window of a restore job.
#include <QApplication>
#include <cstdio>

#include "platform/fs/folders.h"
#include "siblings/platterscan/disc_list_form.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(true);
    lodestack::platterscan::DiscListForm form(
        lodestack::platterscan::discListTitle(lodestack::fs::programFolder()));
    if (auto listening = form.listen(); !listening) {
        std::fprintf(stderr, "platterscan: %s\n", listening.error().message.c_str());
        return 1;
    }
    form.show();
    return app.exec();
}
