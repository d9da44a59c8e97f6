// Starting real processes: detached, reaped, and reported.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "platform/launch/launch.h"

namespace lodestack::launch {
namespace {

const std::filesystem::path kShell = "/bin/sh";

// Collects the exit notice from the watcher thread. The wait has a generous
// guard so that a missing notice fails instead of hanging.
class ExitWaiter {
public:
    ExitNotice notice() {
        return [this](const ChildExit& exit) {
            std::lock_guard lock(m_mutex);
            m_exit = exit;
            m_arrived.notify_all();
        };
    }
    std::optional<ChildExit> wait() {
        std::unique_lock lock(m_mutex);
        m_arrived.wait_for(lock, std::chrono::seconds(30), [this] { return m_exit.has_value(); });
        return m_exit;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::optional<ChildExit> m_exit;
};

std::filesystem::path workFolder() {
    return std::getenv("LODESTACK_HOME");
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(Launch, ExitNoticeCarriesTheStatus) {
    struct Case {
        const char* parameters;
        int exitCode;
        bool signaled;
    };
    const Case cases[] = {
        {R"(-c "exit 0")", 0, false},
        {R"(-c "exit 3")", 3, false},
        {R"(-c "exit 255")", -1, false},
        {R"(-c "kill -9 $$")", 9, true},
    };
    for (const auto& c : cases) {
        ExitWaiter waiter;
        const auto pid = launch(kShell, c.parameters, true, waiter.notice());
        ASSERT_TRUE(pid.ok()) << pid.error().message;
        const auto exit = waiter.wait();
        ASSERT_TRUE(exit.has_value()) << c.parameters;
        EXPECT_EQ(exit->pid, *pid);
        EXPECT_EQ(exit->exitCode, c.exitCode) << c.parameters;
        EXPECT_EQ(exit->signaled, c.signaled) << c.parameters;
    }
}

TEST(Launch, ChildRunsInItsOwnSessionWithoutOurInput) {
    for (bool hidden : {false, true}) {
        const auto out = workFolder() / (hidden ? "hidden.txt" : "shown.txt");
        // Substitutions run in subshells, so $$ stays the launched shell itself.
        const std::string script =
            "s=$(cut -d' ' -f6 /proc/$$/stat); i=$(readlink /proc/$$/fd/0); "
            "o=$(readlink /proc/$$/fd/1); printf '%s\\n' $s $i $o > '" +
            out.string() + "'";
        ExitWaiter waiter;
        const auto pid = launch(kShell, "-c \"" + script + "\"", hidden, waiter.notice());
        ASSERT_TRUE(pid.ok()) << pid.error().message;
        ASSERT_TRUE(waiter.wait().has_value());

        std::istringstream lines(readFile(out));
        std::string session, input, output;
        std::getline(lines, session);
        std::getline(lines, input);
        std::getline(lines, output);
        EXPECT_EQ(session, std::to_string(*pid));  // the child leads a new session
        EXPECT_NE(session, std::to_string(::getsid(0)));
        EXPECT_EQ(input, "/dev/null");
        EXPECT_EQ(output == "/dev/null", hidden);
    }
}

TEST(Launch, CallerDoesNotWaitForTheChild) {
    // The child blocks until we open its FIFO: if launch waited, this would hang.
    const auto fifo = workFolder() / "go";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ExitWaiter waiter;
    const auto pid =
        launch(kShell, "-c \"read line < '" + fifo.string() + "'; exit 4\"", true, waiter.notice());
    ASSERT_TRUE(pid.ok());
    std::ofstream(fifo) << "go\n";
    const auto exit = waiter.wait();
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->exitCode, 4);
}

TEST(Launch, ProgramThatCannotStartIsAnError) {
    const auto plainFile = workFolder() / "not-a-program";
    std::ofstream(plainFile) << "data";
    const auto scriptWithoutInterpreter = workFolder() / "broken";
    std::ofstream(scriptWithoutInterpreter) << "\x7f"
                                            << "ELF garbage";
    std::filesystem::permissions(scriptWithoutInterpreter, std::filesystem::perms::owner_all);
    for (const auto& program :
         {workFolder() / "missing", plainFile, workFolder(), scriptWithoutInterpreter}) {
        bool notified = false;
        const auto pid = launch(program, "", true, [&](const ChildExit&) { notified = true; });
        EXPECT_FALSE(pid.ok()) << program;
        EXPECT_FALSE(notified);
    }
}

}  // namespace
}  // namespace lodestack::launch
