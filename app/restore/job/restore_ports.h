#pragma once
// What the restore job driver needs around it, each behind a small interface so
// the driver runs in tests without a screen, a drive or a sibling program.

#include <string>

#include "app/core/dialogs/job_ui.h"
#include "app/core/mainwindow/media_arrival.h"
#include "app/restore/job/failed_file_retry.h"
#include "platform/bus/bus.h"

namespace lodestack::corvath {

// The dialogs and the status memo of the restore screen.
class RestoreUi : public JobUi {
public:
    // Closes the prompt on screen as an OK answer (a disc arrived in the drive).
    virtual void acceptOpenPrompt() = 0;
};

// What the driver asks of the main window and the screen.
class RestoreHost {
public:
    virtual ~RestoreHost() = default;
    virtual bus::Handle windowHandle() const = 0;   // receives the autoloader reports
    virtual std::string windowCaption() const = 0;  // the console tools report to it
    virtual void showResultLater() = 0;             // the deferred dialog 6
    virtual void setMediaArrivalCallback(MediaArrivalCallback callback) = 0;
    virtual void clearMediaArrivalCallback() = 0;
    virtual void jobStateChanged(bool running) = 0;  // the screen's controls
};

// The disc list window of the sibling program platterscan.
class DiscListWindow {
public:
    virtual ~DiscListWindow() = default;
    // Starts the program without waiting for its window; false when it cannot be
    // started (the job goes on without it).
    virtual bool open() = 0;
    virtual void sendStatus(int number, const std::string& title, const std::string& status) = 0;
    virtual void close() = 0;
};

// Runs a retry away from the driver's thread while the operator sees progress.
class RetryRunner {
public:
    virtual ~RetryRunner() = default;
    virtual RetryResult run(const RetryRequest& request) = 0;
};

// Runs the retry in the caller's thread: for tests and the console front end.
class InlineRetryRunner : public RetryRunner {
public:
    explicit InlineRetryRunner(DiscOpener openDisc) : m_openDisc(std::move(openDisc)) {}
    RetryResult run(const RetryRequest& request) override {
        return retryFailedFile(request, m_openDisc);
    }

private:
    DiscOpener m_openDisc;
};

}  // namespace lodestack::corvath
