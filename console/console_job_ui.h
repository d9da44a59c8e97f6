#pragma once
// ConsoleJobUi: the job drivers' window on a console. Dialogs are answered by the
// prompt policy and printed with their text; a disc prompt runs a nested event
// loop (as a modal dialog would) until the disc arrives, Enter is pressed on a
// terminal, or Ctrl-C ends the job. Memo, status and progress go to ConsoleOutput.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/archive/job/burn_status_view.h"
#include "app/restore/job/restore_ports.h"
#include "console/console_output.h"
#include "console/prompt_policy.h"

class QEventLoop;

namespace lodestack::console {

using TextLookup = std::function<std::string(std::string_view key)>;

class ConsoleJobUi : public corvath::RestoreUi, public corvath::BurnStatusView {
public:
    ConsoleJobUi(ConsoleOutput& output, TextLookup text, OnError onError);
    ~ConsoleJobUi() override;

    // What Ctrl-C presses while no disc prompt is open: the driver's end button.
    void setEndButton(std::function<void()> endButton) { m_endButton = std::move(endButton); }
    // A device that feeds its own discs (image files): a disc prompt is answered at
    // once, positively when the feeder put a disc in, negatively when it has none.
    void setDiscFeeder(std::function<bool()> feeder) { m_feeder = std::move(feeder); }
    // Ctrl-C: an open disc prompt is answered negatively, otherwise the end button
    // is pressed (when enabled); every later disc prompt is answered negatively.
    void interrupt();
    // Enter on a terminal: the open disc prompt continues.
    void continuePrompt();
    bool promptOpen() const { return m_open != nullptr; }
    bool watchingMedia() const { return m_watchingMedia; }

    // JobUi
    corvath::DialogAnswer ask(std::string_view dialogName,
                              const std::vector<std::string>& textArguments = {}) override;
    void memo(const std::string& line) override { m_output.memo(line); }
    void status(const std::string& text) override { m_output.status(text); }
    void progress(std::optional<int> percent) override;
    // RestoreUi
    void acceptOpenPrompt() override;

    // BurnStatusView
    void clearMemo() override {}
    void showJobInfo(const std::string& jobTitle, const std::string& discType,
                     const std::string& startTime) override;
    void showCounter(const std::string& text) override { m_output.counter(text); }
    void showTimeLeft(const std::string& text) override { m_output.timeLeft(text); }
    void enableEndButton(bool enabled) override { m_endEnabled = enabled; }
    void closeDialog(std::string_view dialogName, corvath::DialogAnswer answer) override;
    void watchMediaArrival(bool on) override { m_watchingMedia = on; }

private:
    struct OpenPrompt {
        std::string dialog;
        corvath::DialogAnswer answer;
        QEventLoop* loop;
    };
    std::string promptText(const PromptPolicy& policy,
                           const std::vector<std::string>& arguments) const;
    corvath::DialogAnswer waitForDisc(const PromptPolicy& policy, const std::string& text);
    corvath::DialogAnswer feedDisc(const PromptPolicy& policy, const std::string& text);
    void endPrompt(corvath::DialogAnswer answer);

    ConsoleOutput& m_output;
    TextLookup m_text;
    PromptDecider m_decider;
    std::function<void()> m_endButton;
    std::function<bool()> m_feeder;
    OpenPrompt* m_open = nullptr;
    bool m_ending = false;  // Ctrl-C was pressed: disc prompts end at once
    bool m_endEnabled = true;
    bool m_watchingMedia = false;
};

}  // namespace lodestack::console
