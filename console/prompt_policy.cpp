/*
 * Holds the fixed table of dialogs the console can answer, and the rule for answering each.
 * findPromptPolicy looks a dialog name up by exact match in a linear scan, and
 * PromptDecider::decide turns the entry's action into one of its two answers. All RetryOrEnd
 * entries share one retry counter, which only workProgressed resets. So with --on-error retry,
 * three failures in a row, in any mix of dialogs, use up the allowance, and the fourth takes the
 * negative answer.
 */
#include "console/prompt_policy.h"

#include <array>

namespace lodestack::console {

namespace {

using corvath::DialogAnswer;
using A = PromptAction;

// Each entry holds the dialog name, its text key, the text key used with a disc serial (empty when
// none), the action, then the positive and negative answers; a new entry needs the size raised
// from 21, since more initializers than the size do not compile.
constexpr std::array<PromptPolicy, 21> kPolicies{{
    // Archiving
    {"TfrmWarnInsertDisc", "Archive.stWIDComment", "Archive.stWIDCommentDS", A::WaitForDisc,
     DialogAnswer::Ok, DialogAnswer::Cancel},
    {"TfrmBurnEndWork", "Archive.stBEWComment", "", A::Positive, DialogAnswer::Yes,
     DialogAnswer::No},
    {"TfrmWarnEndWork", "Archive.stWEWComment", "", A::Positive, DialogAnswer::Ok,
     DialogAnswer::Cancel},
    {"TfrmCheckFile", "Archive.stCFComment", "", A::Positive, DialogAnswer::Ok, DialogAnswer::Ok},
    {"TfrmErrorAutoloaderFail", "Archive.stEAFComment", "Archive.stEAFCommentDS", A::RetryOrEnd,
     DialogAnswer::Retry, DialogAnswer::End},
    {"TfrmErrorAutoloaderNoDisc", "Archive.stEANDComment", "Archive.stEANDCommentDS", A::RetryOrEnd,
     DialogAnswer::Retry, DialogAnswer::Cancel},
    // Restoring
    {"TfrmDetectIndexInsert", "Restore.stDIIComment", "", A::WaitForDisc, DialogAnswer::Ok,
     DialogAnswer::Cancel},
    {"TfrmDetectIndexFound", "Restore.stDIFCOmment", "", A::RetryOrEnd, DialogAnswer::Retry,
     DialogAnswer::Cancel},
    {"TfrmIndexInsertDisc", "Restore.stIIDComment", "", A::WaitForDisc, DialogAnswer::Continue,
     DialogAnswer::End},
    {"TfrmIndexNoReadDisc", "Restore.stINRDComment", "", A::WaitForDisc, DialogAnswer::Continue,
     DialogAnswer::End},
    {"TfrmIndexNoIndex", "Restore.stINIComment", "", A::WaitForDisc, DialogAnswer::Continue,
     DialogAnswer::End},
    {"TfrmIndexCopyError", "Restore.stICEComment", "", A::WaitForDisc, DialogAnswer::Continue,
     DialogAnswer::End},
    {"TfrmIndexPutDisc", "Restore.stIPDComment", "", A::WaitForDisc, DialogAnswer::Continue,
     DialogAnswer::End},
    {"TfrmPutDisc", "Restore.stPDComment", "", A::WaitForDisc, DialogAnswer::Continue,
     DialogAnswer::End},
    {"TfrmInsertOtherDisc", "Restore.stIODComment", "", A::WaitForDisc, DialogAnswer::Ok,
     DialogAnswer::End},
    // An autoloader's input bin is empty: every disc given has been read.
    {"TfrmDetectNoSource", "Restore.stDNSComment", "", A::Negative, DialogAnswer::Retry,
     DialogAnswer::Stop},
    {"TfrmDiskFull", "Restore.stDFComment", "", A::RetryOrEnd, DialogAnswer::Retry,
     DialogAnswer::Cancel},
    {"TfrmSureEndWork", "Restore.stSEWComment", "", A::Positive, DialogAnswer::Yes,
     DialogAnswer::No},
    {"TfrmRestoreEndWork", "Restore.stREWComment", "", A::Positive, DialogAnswer::Yes,
     DialogAnswer::No},
    {"TfrmErrPathNoExist", "Restore.stEPNEComment", "", A::Positive, DialogAnswer::Ok,
     DialogAnswer::Ok},
    // Overwriting was chosen on the command line (or in the settings) already.
    {"TfrmWarnCover", "Restore.stWCComment", "", A::Positive, DialogAnswer::Ok,
     DialogAnswer::Cancel},
}};

}  // namespace

// A case-sensitive exact comparison over all 21 entries; the returned copy's string_views still
// point at the table's string literals.
std::optional<PromptPolicy> findPromptPolicy(std::string_view dialog) {
    for (const auto& policy : kPolicies) {
        if (policy.dialog == dialog) {
            return policy;
        }
    }
    return std::nullopt;
}

DialogAnswer PromptDecider::decide(const PromptPolicy& policy) {
    // Example: TfrmIndexInsertDisc (WaitForDisc) gives End, TfrmSureEndWork (Positive) gives Yes,
    // TfrmDetectNoSource (Negative) gives Stop.
    switch (policy.action) {
        case PromptAction::Positive:
            return policy.positive;
        case PromptAction::Negative:
        case PromptAction::WaitForDisc:
            return policy.negative;
        case PromptAction::RetryOrEnd:
            // Example with --on-error retry: TfrmDiskFull asked four times with no workProgressed
            // between gives Retry, Retry, Retry, then Cancel; under any other policy the first
            // call already gives Cancel.
            if (m_onError == OnError::Retry && m_retries < kRetriesPerDisc) {
                ++m_retries;
                return policy.positive;
            }
            return policy.negative;
    }
    // Reached only for a value outside the four enumerators; the negative answer is the fallback.
    return policy.negative;
}

}  // namespace lodestack::console
