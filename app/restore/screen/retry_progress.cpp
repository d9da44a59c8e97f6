/*
 * Runs retryFailedFile on a worker thread while the calling thread shows a window-modal progress
 * dialog with no cancel button. A timer updates the dialog from the worker's atomic byte count and
 * quits a local event loop once done is set; the worker is joined before returning, so result and
 * the atomics can live on this stack.
 */
#include "app/restore/screen/retry_progress.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <thread>

#include "app/core/language/placeholders.h"

namespace lodestack::corvath {

namespace {
constexpr int kPollMs = 100;
constexpr int kScale = 1000;
}  // namespace

RetryResult RetryProgressRunner::run(const RetryRequest& request) {
    std::atomic<std::uint64_t> copied{0};
    std::atomic<bool> done{false};
    RetryResult result;
    std::thread worker([&] {
        result = retryFailedFile(request, m_openDisc, &copied);
        done.store(true);
    });

    QProgressDialog dialog(m_owner);
    dialog.setObjectName("TfrmRetryFile");
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setCancelButton(nullptr);
    dialog.setMinimumDuration(0);
    dialog.setRange(0, kScale);
    dialog.setWindowTitle(QString::fromStdString(m_language.text("Prompt")));
    dialog.setLabelText(QString::fromStdString(
        fillPlaceholders(m_language.text("Restore.stRetryFile"), {request.record.sourcePath})));
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const auto size = request.record.fileSize;
        // Scaled to 0..1000: 50,000 of 200,000 bytes gives 250; a zero-size file shows full at
        // once.
        dialog.setValue(size == 0 ? kScale : static_cast<int>(copied.load() * kScale / size));
        if (done.load()) {
            loop.quit();
        }
    });
    poll.start(kPollMs);
    // A worker that has already finished skips the loop.
    if (!done.load()) {
        loop.exec();
    }
    worker.join();
    return result;
}

}  // namespace lodestack::corvath
