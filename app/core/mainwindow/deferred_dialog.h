#pragma once
// A dialog that a caller wants shown after its own handler has returned: the
// caller stores a code and the main window acts on it at its next timer tick.

#include <functional>
#include <map>

namespace lodestack::corvath {

enum DeferredDialogCode : int {
    kDeferredStartup = 0,
    kDeferredEMailTestFailed = 3,
    kDeferredEMailTestSucceeded = 4,
    kDeferredArchiveResult = 5,
    kDeferredRestoreResult = 6,
    kDeferredEMailTestCancelled = 255,
    kDeferredEMailTestRunning = 256,
};

inline constexpr int kDeferredDialogDelayMs = 400;

class DeferredDialogs {
public:
    // The screens that own the dialogs register what a code shows.
    void setAction(int code, std::function<void()> action) { m_actions[code] = std::move(action); }

    void store(int code) { m_code = code; }
    int code() const { return m_code; }

    // At the tick: the action of the stored code, nothing for a code without one.
    void run() const {
        if (auto found = m_actions.find(m_code); found != m_actions.end() && found->second) {
            found->second();
        }
    }

private:
    int m_code = kDeferredStartup;
    std::map<int, std::function<void()>> m_actions;
};

}  // namespace lodestack::corvath
