#pragma once
// The disc list window of the sibling program platterscan, found by its title
// (the language text "Restore.frmDiscList"): started from the program folder, sent
// the disc status records and closed at the end. Nothing waits for it: statuses
// sent before its window shows are held and delivered when it does, and dropped if
// it has not shown within a bounded time.

#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/restore/job/restore_ports.h"

namespace lodestack::corvath {

inline constexpr std::chrono::seconds kDiscListWait{10};
inline constexpr int kDiscStatusTries = 5;

class DiscListLink : public DiscListWindow {
public:
    DiscListLink(std::filesystem::path programFolder, std::function<std::string()> title,
                 std::chrono::milliseconds wait = kDiscListWait);

    // False only when the program cannot be started.
    bool open() override;
    void sendStatus(int number, const std::string& title, const std::string& status) override;
    void close() override;

private:
    struct Status {
        int number;
        std::string title;
        std::string status;
    };
    void lookForWindow();
    void deliver(const Status& status);

    std::filesystem::path m_programFolder;
    std::function<std::string()> m_title;
    std::chrono::milliseconds m_wait;
    QTimer m_poll;
    std::chrono::steady_clock::time_point m_givenUpAt{};
    std::vector<Status> m_held;  // while the window has not shown yet
};

}  // namespace lodestack::corvath
