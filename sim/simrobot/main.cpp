#include <iostream>
#include <string>
#include <vector>

#include "sim/simrobot/simrobot_commands.h"

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    return lodestack::simrobot::run(words, std::cout, std::cerr);
}
