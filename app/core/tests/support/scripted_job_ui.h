#pragma once
// A JobUi for tests: answers dialogs from a script and records everything shown.

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/dialogs/job_ui.h"

namespace lodestack::corvath {

class ScriptedJobUi : public JobUi {
public:
    // Answers for a dialog are used in order; a dialog without a scripted answer
    // gets fallback (a test that forgot one shows up in asked()).
    void script(std::string_view dialogName, DialogAnswer answer) {
        m_answers[std::string(dialogName)].push_back(answer);
    }
    void setFallback(DialogAnswer answer) { m_fallback = answer; }

    DialogAnswer ask(std::string_view dialogName, const std::vector<std::string>& = {}) override {
        m_asked.emplace_back(dialogName);
        auto found = m_answers.find(dialogName);
        if (found == m_answers.end() || found->second.empty()) {
            return m_fallback;
        }
        const DialogAnswer answer = found->second.front();
        found->second.pop_front();
        return answer;
    }
    void memo(const std::string& line) override { m_memo.push_back(line); }
    void status(const std::string& text) override { m_status.push_back(text); }
    void progress(std::optional<int> percent) override { m_progress.push_back(percent); }

    const std::vector<std::string>& asked() const { return m_asked; }
    const std::vector<std::string>& memoLines() const { return m_memo; }
    const std::vector<std::string>& statusLines() const { return m_status; }
    const std::vector<std::optional<int>>& progressValues() const { return m_progress; }

private:
    std::map<std::string, std::deque<DialogAnswer>, std::less<>> m_answers;
    DialogAnswer m_fallback = DialogAnswer::Cancel;
    std::vector<std::string> m_asked;
    std::vector<std::string> m_memo;
    std::vector<std::string> m_status;
    std::vector<std::optional<int>> m_progress;
};

}  // namespace lodestack::corvath
