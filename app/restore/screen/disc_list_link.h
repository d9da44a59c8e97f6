#pragma once
// The disc list window of the sibling program platterscan, found by its title
// (the language text "Restore.frmDiscList"): started from the program folder,
// waited for a bounded time, sent the disc status records and closed at the end.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "app/restore/job/restore_ports.h"

namespace lodestack::corvath {

inline constexpr std::chrono::seconds kDiscListWait{10};
inline constexpr int kDiscStatusTries = 5;

class DiscListLink : public DiscListWindow {
public:
    DiscListLink(std::filesystem::path programFolder, std::function<std::string()> title,
                 std::chrono::milliseconds wait = kDiscListWait)
        : m_programFolder(std::move(programFolder)), m_title(std::move(title)), m_wait(wait) {}

    bool open() override;
    void sendStatus(int number, const std::string& title, const std::string& status) override;
    void close() override;

private:
    std::filesystem::path m_programFolder;
    std::function<std::string()> m_title;
    std::chrono::milliseconds m_wait;
};

}  // namespace lodestack::corvath
