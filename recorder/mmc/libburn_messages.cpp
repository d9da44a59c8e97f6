/*
 * Drains libburn's message queue into the recorder log after a context line from the caller. It
 * returns the last message whose severity is one of the four listed as serious.
 */
#include "recorder/mmc/libburn_messages.h"

#include <libburn/libburn.h>

#include <string_view>
#include <vector>

namespace lodestack::recorder::mmc {

namespace {

bool isSerious(std::string_view severity) {
    for (std::string_view word : {"SORRY", "FAILURE", "FATAL", "ABORT"}) {
        if (severity == word) {
            return true;
        }
    }
    return false;
}

}  // namespace

LibburnMessage LibburnMessages::drain(const std::string& context) {
    m_log.write(context);
    LibburnMessage serious;
    std::vector<char> text(BURN_MSGS_MESSAGE_LEN + 1, '\0');
    char severity[81] = {};
    char all[] = "ALL";
    int code = 0;
    int osErrno = 0;
    // Asking for "ALL" takes messages of every severity until the queue is empty. Each serious one
    // overwrites the last, so the latest wins, and the text stays empty when none came.
    while (burn::burn_msgs_obtain(all, &code, text.data(), &osErrno, severity) > 0) {
        m_log.write(std::string("  libburn ") + severity + ": " + text.data());
        if (isSerious(severity)) {
            serious = {code, osErrno, text.data()};
        }
    }
    return serious;
}

}  // namespace lodestack::recorder::mmc
