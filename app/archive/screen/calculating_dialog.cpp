/*
 * Runs a counting routine on a worker thread while the modal dialog shows a live count and offers
 * Cancel. run() starts the worker and the progress timer, then blocks in exec(). When the routine
 * returns, the worker posts finishRun to the user-interface thread, which accepts the dialog only
 * if the run number still matches and nothing was cancelled. Cancel sets the shared atomic flag
 * that the routine polls and rejects the dialog, and run() joins the worker before it returns.
 */
#include "app/archive/screen/calculating_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>

#include "app/core/language/numbers.h"
#include "app/core/language/text_loader.h"

namespace lodestack::corvath {

namespace {
// The worker gives the dialog a moment to appear before the walk takes the disk.
constexpr auto kStartDelay = std::chrono::milliseconds(100);
// The count label is refreshed five times a second while the dialog is up.
constexpr int kProgressIntervalMs = 200;
}  // namespace

CalculatingDialog::CalculatingDialog(const Language& language, QWidget* parent)
    : QDialog(parent), m_language(language) {
    setObjectName("TfrmCalculating");
    setModal(true);
    m_comment = new QLabel(this);
    m_comment->setObjectName("stCalcComment");
    m_comment->setWordWrap(true);
    m_progressLabel = new QLabel(this);
    m_progressLabel->setObjectName("stCalcProgress");
    // The text of this label is the live count, so it is marked for the language loader to leave
    // alone.
    m_progressLabel->setProperty(kLanguageSkipProperty, true);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName("btnCalcCancel");
    m_cancel->setProperty(kLanguageKeyProperty, "Cancel");
    // The flag is set before done(), so run() returns false and finishRun ignores a finish that
    // arrives after the cancel.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        done(QDialog::Rejected);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_comment);
    layout->addWidget(m_progressLabel);
    layout->addLayout(buttons);
    m_progressTimer.setInterval(kProgressIntervalMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &CalculatingDialog::showProgress);
}

// The flag asks a routine that is still running to stop early. The destructor then waits for the
// worker, since the worker holds this pointer.
CalculatingDialog::~CalculatingDialog() {
    m_cancelled = true;
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

bool CalculatingDialog::run(Routine routine, bool cancelAllowed, Progress progress) {
    setWindowTitle(languageText(m_language, "Archive.frmCalculating"));
    loadControlTexts(this, "Archive", m_language);
    m_cancel->setEnabled(cancelAllowed);
    m_progress = std::move(progress);
    m_progressLabel->clear();
    m_cancelled = false;
    // Each run gets a new number. The worker's posted finish carries it, so finishRun can tell a
    // finish left over from an earlier run from the current one.
    const unsigned run = ++m_run;
    m_worker = std::thread([this, run, routine = std::move(routine)] {
        std::this_thread::sleep_for(kStartDelay);
        routine(m_cancelled);
        QMetaObject::invokeMethod(
            this, [this, run] { finishRun(run); }, Qt::QueuedConnection);
    });
    m_progressTimer.start();
    const int result = exec();
    m_progressTimer.stop();
    m_worker.join();  // a cancelled walk stops at its next entry
    // True only when finishRun accepted the dialog and no cancel was recorded.
    return result == QDialog::Accepted && !m_cancelled;
}

void CalculatingDialog::finishRun(unsigned run) {
    // Finishes from earlier runs, finishes after the dialog has closed and finishes after a cancel
    // are all ignored, so one run's end cannot close a later run.
    if (run == m_run && isVisible() && !m_cancelled) {
        done(QDialog::Accepted);
    }
}

// Escape and the close box come here. While Cancel is disabled they do nothing, so the dialog
// closes only when the routine ends.
void CalculatingDialog::reject() {
    if (m_cancel->isEnabled()) {
        m_cancel->click();
    }
}

// Without a progress callback the label stays empty, because run() cleared it.
void CalculatingDialog::showProgress() {
    if (m_progress) {
        m_progressLabel->setText(
            QString::fromStdString(groupDigits(static_cast<std::int64_t>(m_progress()))));
    }
}

}  // namespace lodestack::corvath
