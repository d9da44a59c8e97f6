/*
 * Answers a job's dialogs without a person. Each dialog name is looked up as a prompt policy. A
 * disc-wait prompt either asks the feeder or blocks in a nested event loop until endPrompt answers
 * it, and every other prompt is answered by the decider. Each answer is reported through
 * ConsoleOutput, and after interrupt no disc prompt waits any longer.
 */
#include "console/console_job_ui.h"

#include <QEventLoop>

namespace lodestack::console {

using corvath::DialogAnswer;

ConsoleJobUi::ConsoleJobUi(ConsoleOutput& output, TextLookup text, OnError onError)
    : m_output(output), m_text(std::move(text)), m_decider(onError) {}

ConsoleJobUi::~ConsoleJobUi() = default;

std::string ConsoleJobUi::promptText(const PromptPolicy& policy,
                                     const std::vector<std::string>& arguments) const {
    // The serial wording is used only when there are arguments and the policy has a serial key,
    // and only the first argument is appended.
    if (!arguments.empty() && !policy.serialTextKey.empty()) {
        return m_text(policy.serialTextKey) + " " + arguments.front();
    }
    return m_text(policy.textKey);
}

DialogAnswer ConsoleJobUi::ask(std::string_view dialogName,
                               const std::vector<std::string>& textArguments) {
    const auto policy = findPromptPolicy(dialogName);
    if (!policy) {
        // A dialog this front end does not know cannot be answered sensibly: the
        // job is not left waiting for it.
        m_output.prompt(std::string(dialogName), "", std::string(answerWord(DialogAnswer::Cancel)));
        return DialogAnswer::Cancel;
    }
    const std::string text = promptText(*policy, textArguments);
    // Once ending, a disc prompt falls through to the decider instead of waiting or feeding.
    if (policy->action == PromptAction::WaitForDisc && !m_ending) {
        return m_feeder ? feedDisc(*policy, text) : waitForDisc(*policy, text);
    }
    const DialogAnswer answer = m_decider.decide(*policy);
    m_output.prompt(std::string(dialogName), text, std::string(answerWord(answer)));
    return answer;
}

DialogAnswer ConsoleJobUi::waitForDisc(const PromptPolicy& policy, const std::string& text) {
    m_output.prompt(std::string(policy.dialog), text, "");
    QEventLoop loop;
    OpenPrompt open{std::string(policy.dialog), policy.positive, &loop};
    // m_open points at a local of this frame and is cleared as soon as exec returns, so no later
    // endPrompt writes to a dead prompt.
    m_open = &open;
    loop.exec();
    m_open = nullptr;
    m_output.prompt(open.dialog, text, std::string(answerWord(open.answer)));
    return open.answer;
}

DialogAnswer ConsoleJobUi::feedDisc(const PromptPolicy& policy, const std::string& text) {
    // A true result from the feeder gives the policy's positive answer, false its negative.
    const DialogAnswer answer = m_feeder() ? policy.positive : policy.negative;
    m_output.prompt(std::string(policy.dialog), text, std::string(answerWord(answer)));
    return answer;
}

void ConsoleJobUi::endPrompt(DialogAnswer answer) {
    if (m_open) {
        m_open->answer = answer;
        m_open->loop->quit();
    }
}

void ConsoleJobUi::closeDialog(std::string_view dialogName, DialogAnswer answer) {
    // A close for any dialog other than the open one is ignored.
    if (m_open && m_open->dialog == dialogName) {
        endPrompt(answer);
    }
}

void ConsoleJobUi::acceptOpenPrompt() {
    if (m_open) {
        // m_open is only set by waitForDisc, which is reached only after ask found a policy, so
        // this lookup finds one.
        endPrompt(findPromptPolicy(m_open->dialog)->positive);
    }
}

void ConsoleJobUi::continuePrompt() {
    acceptOpenPrompt();
}

// Once the operator asked to end, no later disc prompt waits: a driver that asks
// for the next disc before it gets to its end is told no.
void ConsoleJobUi::interrupt() {
    m_ending = true;
    if (m_open) {
        endPrompt(findPromptPolicy(m_open->dialog)->negative);
        return;
    }
    // Without an open prompt, ending goes to the end button, and only when it is both enabled and
    // set.
    if (m_endEnabled && m_endButton) {
        m_endButton();
    }
}

void ConsoleJobUi::progress(std::optional<int> percent) {
    // Only a real percentage counts as work done for the decider; an empty value is just passed on
    // to the output.
    if (percent) {
        m_decider.workProgressed();
    }
    m_output.progress(percent);
}

void ConsoleJobUi::showJobInfo(const std::string& jobTitle, const std::string& discType,
                               const std::string& startTime) {
    m_output.event("job",
                   {{"title", QString::fromStdString(jobTitle)},
                    {"discType", QString::fromStdString(discType)},
                    {"startTime", QString::fromStdString(startTime)}},
                   jobTitle + ", " + discType + ", " + startTime);
}

}  // namespace lodestack::console
