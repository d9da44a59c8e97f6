// Starting real processes: detached, reaped, and reported.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>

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

// The orphans of the processes a test starts come to the test, which can then
// wait for them and see how they ended.
class LaunchLifetime : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
    void TearDown() override { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

const std::filesystem::path kSleep = "/bin/sleep";

// A front end that starts one child and is gone at once; the child's pid comes
// back through a pipe.
pid_t childOfAFrontEndThatDied(Lifetime lifetime) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t frontEnd = ::fork();
    if (frontEnd == 0) {
        ::close(fds[0]);
        const auto child = launch(kSleep, "20", true, {}, lifetime);
        const pid_t pid = child ? *child : -1;
        [[maybe_unused]] const auto sent = ::write(fds[1], &pid, sizeof pid);
        ::_exit(0);
    }
    ::close(fds[1]);
    pid_t child = -1;
    EXPECT_EQ(::read(fds[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(frontEnd, &status, 0);
    return child;
}

// How a child of ours ended: the signal that ended it, or 0.
int endingSignal(pid_t pid) {
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

TEST_F(LaunchLifetime, ABoundChildDiesWithItsParentADetachedOneLivesOn) {
    const pid_t bound = childOfAFrontEndThatDied(Lifetime::Bound);
    ASSERT_GT(bound, 0);
    EXPECT_EQ(endingSignal(bound), SIGKILL);

    const pid_t detached = childOfAFrontEndThatDied(Lifetime::Detached);
    ASSERT_GT(detached, 0);
    int status = 0;
    EXPECT_EQ(::waitpid(detached, &status, WNOHANG), 0) << "a service outlives who started it";
    ::kill(detached, SIGTERM);
    EXPECT_EQ(endingSignal(detached), SIGTERM);
}

TEST_F(LaunchLifetime, EndingBoundChildrenKillsTheirWholeGroupsAndNothingElse) {
    const auto fifo = workFolder() / "grandchild";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ExitWaiter boundExit;
    const auto bound = launch(kShell, "-c \"sleep 20 & echo $! > '" + fifo.string() + "'; wait\"",
                              true, boundExit.notice(), Lifetime::Bound);
    ASSERT_TRUE(bound.ok()) << bound.error().message;
    ExitWaiter detachedExit;
    const auto detached = launch(kSleep, "20", true, detachedExit.notice());
    ASSERT_TRUE(detached.ok());
    pid_t grandchild = 0;
    std::ifstream(fifo) >> grandchild;
    ASSERT_GT(grandchild, 0);

    endBoundChildren();
    const auto exit = boundExit.wait();
    ASSERT_TRUE(exit.has_value());
    EXPECT_TRUE(exit->signaled);
    EXPECT_EQ(exit->exitCode, SIGKILL);
    EXPECT_EQ(endingSignal(grandchild), SIGKILL) << "the tool's own children go with it";

    EXPECT_EQ(::kill(*detached, 0), 0) << "a detached child is no job's";
    ::kill(*detached, SIGTERM);
    EXPECT_TRUE(detachedExit.wait().has_value());
}

// The program's end: a bound child that ends by itself is waited for, one that
// hangs is killed after the grace, and both watchers are done when it returns.
TEST_F(LaunchLifetime, SettlingWaitsForBoundChildrenAndKillsTheHungOnes) {
    std::atomic<int> notices = 0;
    const auto counted = [&](const ChildExit&) { ++notices; };
    const auto quick = launch(kShell, "-c \"sleep 0.2\"", true, counted, Lifetime::Bound);
    const auto hung = launch(kSleep, "30", true, counted, Lifetime::Bound);
    ASSERT_TRUE(quick.ok() && hung.ok());

    settleBoundChildren(std::chrono::seconds(2));

    EXPECT_EQ(notices, 2) << "every watcher finished";
    EXPECT_NE(::kill(*hung, 0), 0) << "the hung child is gone";
}

}  // namespace
}  // namespace lodestack::launch
