/*
 * Runs one disc move on a worker thread and hands the answer back to the command thread. `run`
 * executes the planned passes through `runPasses`, then `finish` publishes the outcome to the
 * status files and decides which units stay busy. Only after the result text is written is `done`
 * raised, so the command thread never reads a half-written answer. When the destination prints or
 * is full, it is watched after the answer and stays busy until that watch ends.
 */
#include "traybot/actions/action_thread.h"

#include "traybot/actions/action_texts.h"
#include "traybot/actions/outcome_publishing.h"
#include "traybot/actions/unit_watch.h"

namespace lodestack::traybot {

void TActionThread::run() {
    std::string result;
    // `finish` both fills `result` and reports whether the destination is to be watched
    // afterwards.
    const bool watch = finish(runPasses(), result);
    // The command belongs to the command thread again once it is done.
    m_command.resultText = result.empty() ? std::string(results::kDone) : result;
    m_command.done = true;
    if (watch) {
        // The source is handed to the watch only while it waits on the destination's full bin;
        // otherwise it was already freed in `finish`.
        watchAfterAnswer(m_steps.ports(), m_to, m_sourceWaits ? m_from : nullptr);
    }
}

// `planMove` always yields one or two legs, so at least one pass runs; the outcome returned is
// that of the last pass run.
PassOutcome TActionThread::runPasses() {
    PassOutcome outcome;
    for (const MoveLeg& leg : planMove(m_command)) {
        outcome = MovePass(m_steps, leg).run();
        // A failed leg ends the move, so a second leg never starts from a drive the first leg did
        // not reach.
        if (!outcome.ok()) {
            break;
        }
    }
    return outcome;
}

bool TActionThread::finish(const PassOutcome& outcome, std::string& result) {
    using Side = PassOutcome::Side;
    StatusStore& status = m_steps.ports().status;
    TDTXList& from = *m_from;
    TDTXList& to = *m_to;
    result = outcome.text;
    // A motor error on either unit replaces any pass text.
    if (from.motorError || to.motorError) {
        result = results::kMotorFailure;
    }
    bool fromShown = false;
    bool toShown = false;
    // Only one unit receives the failure: a source failure or source motor error wins; if both
    // units have motor errors, only the source is published.
    if ((outcome.failedSide == Side::Source && !outcome.text.empty()) || from.motorError) {
        publishFailure(status, from, result);
        fromShown = true;
    } else if ((outcome.failedSide == Side::Destination && !outcome.text.empty()) ||
               to.motorError) {
        publishFailure(status, to, result);
        toShown = true;
    } else if (outcome.broken) {
        result = results::kOffline;
    }
    const bool toFull = to.full;
    // The source is freed at once unless it is the destination itself or must wait for the
    // destination's full bin to be emptied.
    if (m_from != m_to && !toFull) {
        from.busy = false;
    }
    m_sourceWaits = m_from != m_to && toFull;
    // A print counts only when every pass succeeded.
    const bool printing = outcome.ok() && outcome.printStarted;
    // A full destination overrides any earlier result. For example, a move into a full bin answers
    // `kFull`, keeps the destination busy and, for two different units, keeps the source busy too.
    if (toFull) {
        status.setStatus(to, results::kFull);
        result = results::kFull;
        toShown = true;
    }
    // With one unit on both sides, whatever was shown on either side counts for the single status
    // file.
    if (m_from == m_to) {
        fromShown = toShown = fromShown || toShown;
    }
    // A unit that shows a failure or `kFull` is not restored; otherwise an older failure still in
    // its file is replaced by its status text.
    const bool fromWritten = fromShown || restoreStatus(status, from);
    const bool toWritten = m_from == m_to ? fromWritten : toShown || restoreStatus(status, to);
    if (fromWritten) {
        status.save(from);
    }
    // The destination is also saved after a print has started, and it is saved only once when it
    // is the same unit as the source.
    if ((toWritten || printing) && !(m_from == m_to && fromWritten)) {
        status.save(to);
    }
    const bool watch = printing || toFull;
    // Without a watch the destination is freed here; with one, the watch frees it later.
    if (!watch) {
        to.busy = false;
    }
    return watch;
}

}  // namespace lodestack::traybot
