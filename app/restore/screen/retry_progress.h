#pragma once
// Runs the retry of a failed file on a worker thread while a small modal progress
// dialog keeps the window alive; a stalled drive costs the operator a visible wait
// of about a second per block, never a frozen window.

#include <QWidget>

#include "app/core/language/language.h"
#include "app/restore/job/restore_ports.h"

namespace lodestack::corvath {

class RetryProgressRunner : public RetryRunner {
public:
    RetryProgressRunner(QWidget* owner, const Language& language, DiscOpener openDisc)
        : m_owner(owner), m_language(language), m_openDisc(std::move(openDisc)) {}

    RetryResult run(const RetryRequest& request) override;

private:
    QWidget* m_owner;
    const Language& m_language;
    DiscOpener m_openDisc;
};

}  // namespace lodestack::corvath
