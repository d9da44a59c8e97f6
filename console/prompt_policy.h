#pragma once
// How the console answers the job drivers' dialogs, with no one to press a button:
// a disc prompt waits for the disc (or Enter), a question the operator asked for
// (the end button) is confirmed, a failure is retried or ends the job as the
// --on-error policy says. The table is the one place that knows the dialogs.

#include <optional>
#include <string_view>

#include "app/core/dialogs/job_ui.h"
#include "console/console_arguments.h"

namespace lodestack::console {

enum class PromptAction {
    WaitForDisc,  // continues on a media arrival or Enter; positive answer then
    Positive,     // answered with its positive button at once
    Negative,     // answered with its negative button at once
    RetryOrEnd,   // a failure: retried up to the limit, then ended
};

struct PromptPolicy {
    std::string_view dialog;
    std::string_view textKey;        // language key of the dialog's text
    std::string_view serialTextKey;  // the text used with a disc serial, when any
    PromptAction action;
    corvath::DialogAnswer positive;
    corvath::DialogAnswer negative;
};

// nullopt for a dialog the console does not know: it is ended like a failure.
std::optional<PromptPolicy> findPromptPolicy(std::string_view dialog);

// Consecutive retries of the same disc before a failure ends the job.
inline constexpr int kRetriesPerDisc = 3;

// Decides the answers that need no waiting; counts the retries of the current disc.
class PromptDecider {
public:
    explicit PromptDecider(OnError onError) : m_onError(onError) {}

    // For WaitForDisc the answer when the job is being ended (negative); otherwise
    // the answer to give now.
    corvath::DialogAnswer decide(const PromptPolicy& policy);
    // The work moved on (a disc is being written or read): retries start again.
    void workProgressed() { m_retries = 0; }

private:
    OnError m_onError;
    int m_retries = 0;
};

}  // namespace lodestack::console
