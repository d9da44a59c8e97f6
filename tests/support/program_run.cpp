/*
 * Starts a program from the folder in LODESTACK_PROGRAM_DIR with fork and execv, gathers its
 * standard output through a pipe and waits for its exit status. Standard input and standard error
 * are inherited from the test.
 */
#include "tests/support/program_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace lodestack::test_support {

ProgramRun runProgram(const std::string& name, const std::vector<std::string>& arguments) {
    ProgramRun result;
    const char* folder = std::getenv("LODESTACK_PROGRAM_DIR");
    if (folder == nullptr) {
        ADD_FAILURE() << "LODESTACK_PROGRAM_DIR is not set";
        return result;
    }
    // The first word is the full path, since execv does not search PATH.
    std::vector<std::string> words{std::string(folder) + "/" + name};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // argv points into words, so words must stay unchanged until execv.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    int pipeFds[2];
    EXPECT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only what is safe after fork in a process with threads (the window's).
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    char buffer[4096];
    // Reads until end of file, which comes only once every write end is closed; the parent closed
    // its own copy just above, or this loop would never end.
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        result.console.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A failed execv exits with 127 and reads the same as a program that returns 127.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace lodestack::test_support
