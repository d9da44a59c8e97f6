/*
 * Records every start call with its tool, parameters and exit callback so a test can inspect them,
 * and lets the test fail the next start or fire a recorded exit callback itself.
 */
#pragma once
// A ToolLauncher for tests: records its calls and lets a test end the tools at will.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/tools/tool_launcher.h"

namespace lodestack::corvath {

class FakeToolLauncher : public ToolLauncher {
public:
    struct Call {
        Tool tool;
        std::string parameters;
        ToolExit onExit;
    };
    Result<void> start(Tool tool, std::string_view parameters, ToolExit onExit = {}) override {
        // A scripted failure is taken out by the exchange, so only one start fails, and that start
        // records no call.
        if (!m_failure.empty()) {
            return makeError(std::exchange(m_failure, {}));
        }
        m_calls.push_back({tool, std::string(parameters), std::move(onExit)});
        return {};
    }

    const std::vector<Call>& calls() const { return m_calls; }
    void failNextStart(std::string message) { m_failure = std::move(message); }
    void endCall(std::size_t index, int exitCode) {
        // An index past the recorded calls throws std::out_of_range from at().
        const auto& call = m_calls.at(index);
        if (call.onExit) {
            // The notice carries exitCode in its second field; the other two fields are always 0
            // and false.
            call.onExit(launch::ChildExit{0, exitCode, false});
        }
    }

private:
    std::vector<Call> m_calls;
    std::string m_failure;
};

}  // namespace lodestack::corvath
