// Starts the real program on the offscreen platform, as on a fresh machine, and
// closes it through its endpoint.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/bus/bus.h"
#include "platform/fs/folders.h"
#include "platform/launch/launch.h"

namespace lodestack::corvath {
namespace {

template <class Condition>
bool waitFor(Condition condition, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(CorvathSmoke, StartsOnAFreshMachineKeepsItsLogAndClosesOnRequest) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);  // no display on build machines
    const auto program = std::filesystem::path(std::getenv("LODESTACK_PROGRAM_DIR")) / "corvath";
    const auto data = fs::dataFolder();
    std::atomic<bool> ended{false};
    std::atomic<int> exitCode{-100};
    auto started = launch::launch(program, "", true, [&](const launch::ChildExit& exit) {
        exitCode = exit.signaled ? -200 : exit.exitCode;
        ended = true;
    });
    ASSERT_TRUE(started.ok()) << started.error().message;

    std::optional<bus::Handle> window;
    ASSERT_TRUE(
        waitFor([&] { return (window = bus::findWindow("Lodestack")).has_value() || ended; },
                std::chrono::seconds(30)));
    ASSERT_TRUE(window.has_value()) << "corvath ended with " << exitCode;
    const auto log = data / "Log" / "log.txt";
    EXPECT_TRUE(
        waitFor([&] { return readAll(log).find("Program is launched.") != std::string::npos; },
                std::chrono::seconds(10)));
    EXPECT_TRUE(std::filesystem::is_directory(data / "Temp"));
    EXPECT_TRUE(std::filesystem::is_directory(data / "Database"));

    bus::send(*window, bus::Message{bus::Kind::Close, 0, 0, {}});
    ASSERT_TRUE(waitFor([&] { return ended.load(); }, std::chrono::seconds(20)));
    EXPECT_EQ(exitCode, 0);
    EXPECT_NE(readAll(log).find("Program is closed."), std::string::npos);
}

}  // namespace
}  // namespace lodestack::corvath
