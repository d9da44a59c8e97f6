/*
 * Raises a running search tool by its window title, or starts it and polls every 100 ms for its
 * window, then sends it the path. failed is emitted when the start fails or kSiblingWindowWait
 * passes. bringUp and poll share the pending start's program, title, path and deadline.
 */
#include "app/catalogue/ui/sibling_launcher.h"

#include "app/catalogue/model/path_message.h"
#include "app/core/log/log_writer.h"
#include "platform/bus/bus.h"
#include "platform/launch/launch.h"

namespace lodestack::catalogue {
namespace {

constexpr std::chrono::milliseconds kPollInterval{100};

}  // namespace

SiblingLauncher::SiblingLauncher(std::filesystem::path programFolder, QObject* parent)
    : QObject(parent), m_programFolder(std::move(programFolder)) {
    m_poll.setInterval(kPollInterval);
    connect(&m_poll, &QTimer::timeout, this, &SiblingLauncher::poll);
}

void SiblingLauncher::bringUp(const std::string& program, const std::string& windowTitle,
                              const std::string& path) {
    if (restoreWindow(windowTitle)) {
        return;
    }
    // A second request for the same tool during its wait only replaces the path. The path message
    // then carries the latest one, and no second copy is started.
    if (m_poll.isActive() && m_title == windowTitle) {
        m_path = path;  // started a moment ago: it gets the newest path
        return;
    }
    const auto started = launch::launch(m_programFolder / program, "", false);
    if (!started) {
        corvath::WriteLog("Cannot start %s: %s", program.c_str(), started.error().message.c_str());
        emit failed(QString::fromStdString(program));
        return;
    }
    m_started = *started;
    m_program = program;
    m_title = windowTitle;
    m_path = path;
    m_deadline = std::chrono::steady_clock::now() + kSiblingWindowWait;
    m_poll.start();
}

void SiblingLauncher::poll() {
    if (bus::findWindow(m_title)) {
        m_poll.stop();
        sendPathMessage(m_title, m_path);
        return;
    }
    // The window check comes first, so a window found on the last tick still gets its path. A 10 s
    // wait at 100 ms is about a hundred polls.
    if (std::chrono::steady_clock::now() >= m_deadline) {
        m_poll.stop();
        corvath::WriteLog("%s did not open its window in time.", m_program.c_str());
        emit failed(QString::fromStdString(m_program));
    }
}

}  // namespace lodestack::catalogue
