/*
 * Decides at start whether an instance is already running. If so, a lone show argument brings it
 * to the front, and anything else forwards the joined command line to it.
 */
#include "traybot/app/single_instance.h"

#include "platform/launch/launch.h"

namespace lodestack::traybot {

bool asksToShow(const std::vector<std::string>& arguments) {
    // Only exactly one argument after the program name, equal to the show argument, counts.
    return arguments.size() == 2 && arguments[1] == kShowArgument;
}

bus::StartDecision decideStart(const std::vector<std::string>& arguments) {
    const bool show = asksToShow(arguments);
    const std::string commandLine = launch::joinCommandLine(arguments);
    return bus::decideStart({kWindowTitle, "traybot"}, [&](bus::Handle running) {
        if (show) {
            bus::bringToFront(running);
        } else {
            (void)bus::send(running, bus::copyData({commandLine}, 0));  // tag 0, answer unused
        }
    });
}

}  // namespace lodestack::traybot
