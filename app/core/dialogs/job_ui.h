#pragma once
// What a job driver needs from its window: it decides, the window only shows and
// asks. The Qt forms implement it; tests answer from a script, with no screen.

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

}  // namespace lodestack::corvath

// Tests that include this header keep finding the scripted double; new tests
// include its own header.
#include "app/core/tests/support/scripted_job_ui.h"  // IWYU pragma: export
