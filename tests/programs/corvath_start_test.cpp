// corvath started where it cannot open its window says so and ends, instead of
// ending without a word.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Runs corvath under `env <environment>`: one line, exit status 2.
void expectOneLineAndStatusTwo(const std::string& environment) {
    const std::string command = "env " + environment + " '" +
                                std::string(std::getenv("LODESTACK_PROGRAM_DIR")) +
                                "/corvath' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) {
        output += buffer.data();
    }
    const int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(output.find("no display"), std::string::npos) << output;
    EXPECT_EQ(output.find('\n'), output.size() - 1) << "one line: " << output;
}

// No display named, and one named that cannot be opened.
TEST(CorvathStart, WithoutADisplayOneLineSaysWhyAndTheStatusIsTwo) {
    for (const char* environment :
         {"-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM",
          "-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:7919 XAUTHORITY=/nonexistent"}) {
        SCOPED_TRACE(environment);
        expectOneLineAndStatusTwo(environment);
    }
}

}  // namespace
