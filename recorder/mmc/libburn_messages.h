#pragma once
// libburn queues its messages; we move them into the recorder log after every call
// and keep the last serious one to explain a failure.

#include <string>

#include "recorder/recorder_log.h"

namespace lodestack::recorder::mmc {

struct LibburnMessage {
    long code = 0;
    int osErrno = 0;
    std::string text;  // empty when libburn had nothing to say
};

class LibburnMessages {
public:
    explicit LibburnMessages(RecorderLog& log) : m_log(log) {}
    // Logs `context` and every queued message; returns the last message of severity
    // SORRY or worse.
    LibburnMessage drain(const std::string& context);

private:
    RecorderLog& m_log;
};

}  // namespace lodestack::recorder::mmc
