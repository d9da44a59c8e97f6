#pragma once
// What a job driver needs from its window: it decides, the window only shows and
// asks. The Qt forms implement it; tests answer from a script, with no screen.

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lodestack::corvath {

// The answer is the shared word of the button pressed (a dialog's close box
// counts as its fixed button).
enum class DialogAnswer { Ok, Cancel, Yes, No, Retry, End, Continue, Finish, Stop };

std::string_view answerWord(DialogAnswer answer);  // "OK", "Cancel", ...

class JobUi {
public:
    virtual ~JobUi() = default;
    // Shows the named dialog modally ("TfrmWarnInsertDisc"); the arguments fill the
    // placeholders of its text.
    virtual DialogAnswer ask(std::string_view dialogName,
                             const std::vector<std::string>& textArguments = {}) = 0;
    virtual void memo(const std::string& line) = 0;
    virtual void status(const std::string& text) = 0;
    virtual void progress(std::optional<int> percent) = 0;  // nullopt hides the gauge
};

// Answers dialogs from a script and records everything shown.
class ScriptedJobUi : public JobUi {
public:
    // Answers for a dialog are used in order; a dialog without a scripted answer
    // gets fallback (a test that forgot one shows up in asked()).
    void script(std::string_view dialogName, DialogAnswer answer);
    void setFallback(DialogAnswer answer) { m_fallback = answer; }

    DialogAnswer ask(std::string_view dialogName,
                     const std::vector<std::string>& textArguments = {}) override;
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
