#include <string>
#include <vector>

#include "tools/kilnwrite/kilnwrite_run.h"

int main(int argc, char** argv) {
    return lodestack::kilnwrite::runKilnwrite(std::vector<std::string>(argv, argv + argc));
}
