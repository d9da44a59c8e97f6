#include "app/core/dialogs/job_ui.h"

#include <array>

namespace lodestack::corvath {

namespace {
constexpr std::array<std::string_view, 9> kAnswerWords{"OK",  "Cancel",   "Yes",    "No",  "Retry",
                                                       "End", "Continue", "Finish", "Stop"};
}

std::string_view answerWord(DialogAnswer answer) {
    return kAnswerWords[static_cast<std::size_t>(answer)];
}

void ScriptedJobUi::script(std::string_view dialogName, DialogAnswer answer) {
    m_answers[std::string(dialogName)].push_back(answer);
}

DialogAnswer ScriptedJobUi::ask(std::string_view dialogName, const std::vector<std::string>&) {
    m_asked.emplace_back(dialogName);
    auto found = m_answers.find(dialogName);
    if (found == m_answers.end() || found->second.empty()) {
        return m_fallback;
    }
    const DialogAnswer answer = found->second.front();
    found->second.pop_front();
    return answer;
}

}  // namespace lodestack::corvath
