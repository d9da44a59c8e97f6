#pragma once
// TfrmCalculating: counting runs on a worker thread behind this modal dialog, so
// the window stays alive however large the sources are. Cancel stops the walk
// between two entries.

#include <QDialog>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "app/core/language/language.h"

class QLabel;
class QPushButton;

namespace lodestack::corvath {

class CalculatingDialog : public QDialog {
    Q_OBJECT
public:
    explicit CalculatingDialog(const Language& language, QWidget* parent = nullptr);
    ~CalculatingDialog() override;

    // The routine runs on the worker; it should stop soon once cancelled is set.
    using Routine = std::function<void(const std::atomic<bool>& cancelled)>;
    // Files counted so far, read on the user-interface thread for the display.
    using Progress = std::function<std::uint64_t()>;

    // True when the routine ran to its end, false when the operator cancelled.
    bool run(Routine routine, bool cancelAllowed, Progress progress = {});

    QPushButton* cancelButton() const { return m_cancel; }
    // The flag the routine is given, for objects built before the run.
    const std::atomic<bool>& cancelFlag() const { return m_cancelled; }

public slots:
    void reject() override;  // the close box cancels, when cancelling is allowed

private:
    void finishRun(unsigned run);
    void showProgress();

    const Language& m_language;
    QLabel* m_comment = nullptr;
    QLabel* m_progressLabel = nullptr;
    QPushButton* m_cancel = nullptr;
    QTimer m_progressTimer;
    Progress m_progress;
    std::atomic<bool> m_cancelled{false};
    std::thread m_worker;
    unsigned m_run = 0;  // a late "done" from an earlier run must not end this one
};

}  // namespace lodestack::corvath
