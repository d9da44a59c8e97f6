#pragma once
// What the parts of the restore job driver share: the autoloader actions, the
// reading of report numbers and the answers that count as positive.

#include <charconv>
#include <string_view>

#include "app/core/dialogs/job_ui.h"
#include "app/core/jobs/traybot_actions.h"

namespace lodestack::corvath::restore_detail {

using namespace actions;

inline bool positive(DialogAnswer answer) {
    return answer == DialogAnswer::Ok || answer == DialogAnswer::Retry ||
           answer == DialogAnswer::Continue || answer == DialogAnswer::Yes;
}

inline bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// A decimal number of a report's key or value; 0 when there is none.
template <class Number>
Number number(std::string_view text) {
    Number value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace lodestack::corvath::restore_detail
