// busctl as a user runs it: a listening test window and the commands that talk to it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Outcome of one busctl run: exitCode stays -1 when the process did not exit normally, and output
// holds only standard output, since run sends standard error to /dev/null.
struct Run {
    int exitCode = -1;
    std::string output;
};

// The single quotes keep a program folder that contains spaces as one word for the shell that
// popen starts.
std::string busctl() {
    return std::string("'") + std::getenv("LODESTACK_PROGRAM_DIR") + "/busctl'";
}

std::string readAll(FILE* pipe) {
    std::string output;
    char buffer[4096];
    // fread returns 0 only at end of file or on error, so the loop collects everything the child
    // writes, not just one buffer.
    while (std::size_t got = std::fread(buffer, 1, sizeof(buffer), pipe)) {
        output.append(buffer, got);
    }
    return output;
}

// Blocks until busctl finishes: readAll drains the pipe to end of file before pclose waits for the
// exit status.
Run run(const std::string& arguments) {
    FILE* pipe = ::popen((busctl() + " " + arguments + " 2>/dev/null").c_str(), "r");
    Run result;
    result.output = readAll(pipe);
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(Busctl, ListenerPrintsWhatFindSendAndRestoreDeliver) {
    FILE* listener =
        ::popen((busctl() + " listen 'Test Window' --count 2 --answer 9").c_str(), "r");
    char first[64] = {};
    ASSERT_NE(std::fgets(first, sizeof(first), listener), nullptr);
    const std::string listening = first;
    // rfind at position 0 only tests for the prefix; substr(10) then drops "listening ", so find
    // must print the same handle followed by a newline.
    ASSERT_EQ(listening.rfind("listening 0x", 0), 0u) << listening;

    EXPECT_EQ(run("find 'Test Window'").output, listening.substr(10));
    EXPECT_EQ(run("send --tag 3 'Test Window' Tallyman.exe 'two words' ''").output, "9\n");
    EXPECT_EQ(run("restore 'Test Window'").output, "9\n");

    // With --count 2 the listener exits after the second message, which ends readAll and gives
    // pclose its exit status of 0.
    EXPECT_EQ(readAll(listener),
              "kind=74 wParam=0 tag=3 strings=3\n"
              "Tallyman.exe\n"
              "two words\n"
              "\n"
              "kind=274 wParam=61728 tag=0 bytes=0\n");
    EXPECT_EQ(::pclose(listener), 0);
    // Once the listener has exited its window is gone, and find reports that with exit status 1.
    EXPECT_EQ(run("find 'Test Window'").exitCode, 1);
}

TEST(Busctl, OneLineListenerJoinsTheStringsOfAMessage) {
    FILE* listener = ::popen((busctl() + " listen 'Line Window' --oneline --count 1").c_str(), "r");
    char first[64] = {};
    ASSERT_NE(std::fgets(first, sizeof(first), listener), nullptr);

    EXPECT_EQ(run("send 'Line Window' Kilnwrite.exe Burning Progress 42 ''").output, "1\n");

    EXPECT_EQ(readAll(listener), "Kilnwrite.exe | Burning | Progress | 42 | \n");
    EXPECT_EQ(::pclose(listener), 0);
}

TEST(Busctl, BadArgumentsAreRefused) {
    const std::vector<std::pair<const char*, int>> cases = {
        {"", 2},
        {"frobnicate", 2},
        {"find", 2},
        {"find 'a' 'b'", 2},
        {"send", 2},
        {"send --tag many 'T' x", 2},
        {"listen", 2},
        {"listen 'T' --count 0", 2},
        {"listen 'T' --answer", 2},
        {"listen 'T' --colour 3", 2},
        {"close", 2},
        {"devicechange", 2},
        {"send 'Nobody' hi", 1},
        {"close 'Nobody'", 1},
    };
    // Status 2 marks a malformed command line; status 1 marks a well-formed command whose window
    // 'Nobody' does not exist.
    for (const auto& [arguments, exitCode] : cases) {
        EXPECT_EQ(run(arguments).exitCode, exitCode) << arguments;
    }
}

}  // namespace
