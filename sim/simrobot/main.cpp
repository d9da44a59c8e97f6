#include <iostream>
#include <string>
#include <vector>

#include "platform/version/program_info.h"
#include "sim/simrobot/simrobot_commands.h"

int main(int argc, char** argv) {
    // --help is one of the commands and lists them all.
    if (lodestack::version::infoRequest(argc, argv) == lodestack::version::InfoRequest::Version) {
        std::cout << lodestack::version::versionLine("simrobot");
        return 0;
    }
    const std::vector<std::string> words(argv + 1, argv + argc);
    return lodestack::simrobot::run(words, std::cout, std::cerr);
}
