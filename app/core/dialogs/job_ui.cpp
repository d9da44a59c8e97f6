#include "app/core/dialogs/job_ui.h"

#include <array>

namespace lodestack::corvath {

namespace {
// Indexed by the enum's value, so this order must match DialogAnswer's declaration: Retry is 4 and
// gives "Retry".
constexpr std::array<std::string_view, 9> kAnswerWords{"OK",  "Cancel",   "Yes",    "No",  "Retry",
                                                       "End", "Continue", "Finish", "Stop"};
}

std::string_view answerWord(DialogAnswer answer) {
    return kAnswerWords[static_cast<std::size_t>(answer)];
}

}  // namespace lodestack::corvath
