#pragma once
// Writing the checked disc: an optional test pass, the real pass with session
// close, and the optional verification, each with its start report; progress
// events of the recorder become progress lines and reports.

#include "tools/kilnwrite/writer_session.h"

namespace lodestack::kilnwrite {

// True when every pass succeeded. Nothing to do (neither test nor real write)
// is a failure with a console line saying why.
bool writeDisc(WriterSession& session);

// The recorder's progress events as console lines and reports.
class ProgressRelay {
public:
    explicit ProgressRelay(WriterSession* session = nullptr) : m_session(session) {}
    void attach(WriterSession* session) { m_session = session; }
    void operator()(recorder::ProgressEvent event, std::uint64_t first, std::uint64_t second);

private:
    WriterSession* m_session;
    long m_lastPercent = -1;
    recorder::ProgressEvent m_lastEvent = recorder::ProgressEvent::Write;
};

}  // namespace lodestack::kilnwrite
