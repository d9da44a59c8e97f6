#pragma once
// What the archive job shows beyond the memo, status line and gauge of JobUi: the
// job's header texts, the progress counter, the time left, the end button, closing
// an open prompt, and the watch for media arrivals. TfrmBurnStatus implements it.

#include <string>
#include <string_view>

#include "app/core/dialogs/job_ui.h"

namespace lodestack::corvath {

class BurnStatusView {
public:
    virtual ~BurnStatusView() = default;
    virtual void clearMemo() = 0;
    // stBSJobTitle, stBSDiscType, stBSStartTime, already formatted.
    virtual void showJobInfo(const std::string& jobTitle, const std::string& discType,
                             const std::string& startTime) = 0;
    virtual void showCounter(const std::string& text) = 0;   // stBSOKCopies
    virtual void showTimeLeft(const std::string& text) = 0;  // empty hides it
    virtual void enableEndButton(bool enabled) = 0;
    // Closes the named modal dialog, if open, as if the answer's button was pressed.
    virtual void closeDialog(std::string_view dialogName, DialogAnswer answer) = 0;
    // While on, media arrivals are handed to the job.
    virtual void watchMediaArrival(bool on) = 0;
};

}  // namespace lodestack::corvath
