// A burst of tool reports into a Qt window: a sender thread sends N reports (a
// planner's "Text" reports) as fast as the window answers them, while a 1 ms
// timer on the window's thread records how long the event loop was kept from it.
// Prints the time per report and the event loop's longest gap.
//
//   bus_burst_bench [REPORTS]   (default 100000; run with QT_QPA_PLATFORM=offscreen)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/bus/qt/qt_endpoint.h"

namespace {

using namespace lodestack;

struct GapWatch {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    void tick() {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long reports = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
    auto endpoint = bus::QtEndpoint::open("Burst receiver");
    if (!endpoint) {
        std::fprintf(stderr, "cannot open the window: %s\n", endpoint.error().message.c_str());
        return 1;
    }
    long handled = 0;
    (*endpoint)->setHandler([&](const bus::Message&) -> std::int64_t {
        ++handled;
        return 1;
    });

    GapWatch gaps;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] { gaps.tick(); });

    std::atomic<long> answeredOne = 0;
    QElapsedTimer total;
    std::thread sender;
    QTimer::singleShot(0, [&] {
        gaps.clock.start();
        ticker.start(1);
        total.start();
        sender = std::thread([&, handle = (*endpoint)->handle()] {
            for (long i = 0; i < reports; ++i) {
                const auto message = bus::copyData(
                    {"Tallyman.exe", "Text", std::to_string(i), "Disc " + std::to_string(i), ""});
                answeredOne += bus::send(handle, message) == 1 ? 1 : 0;
            }
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        });
    });
    app.exec();
    sender.join();
    const double seconds = static_cast<double>(total.nsecsElapsed()) / 1e9;
    std::printf("reports %ld, answered %ld, handled %ld\n", reports, answeredOne.load(), handled);
    std::printf("total %.3f s, %.2f us per report\n", seconds,
                seconds * 1e6 / static_cast<double>(reports));
    std::printf("longest event-loop gap %.2f ms\n", static_cast<double>(gaps.longest) / 1e6);
    return answeredOne == reports ? 0 : 2;
}
