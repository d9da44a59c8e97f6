#pragma once
// Brings up a search tool by its window title: a running one is restored and
// raised; otherwise the program is started from the program folder and, once its
// window exists, sent the path. The wait for the window is bounded and never
// blocks the screen.

#include <sys/types.h>

#include <QObject>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <string>

namespace lodestack::catalogue {

inline constexpr std::chrono::milliseconds kSiblingWindowWait{10'000};

class SiblingLauncher : public QObject {
    Q_OBJECT
public:
    explicit SiblingLauncher(std::filesystem::path programFolder, QObject* parent = nullptr);

    void bringUp(const std::string& program, const std::string& windowTitle,
                 const std::string& path);

    // The process of the last start; 0 before any.
    pid_t startedProcess() const { return m_started; }

signals:
    // The started program's window did not appear in time, or it would not start.
    void failed(const QString& program);

private:
    void poll();

    std::filesystem::path m_programFolder;
    QTimer m_poll;
    std::chrono::steady_clock::time_point m_deadline;
    std::string m_program;
    std::string m_title;
    std::string m_path;
    pid_t m_started = 0;
};

}  // namespace lodestack::catalogue
