/*
 * Hands the words after the program name to run and exits with its code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "sim/simdrive/simdrive_commands.h"

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    return lodestack::simdrive::run(words, std::cout, std::cerr);
}
