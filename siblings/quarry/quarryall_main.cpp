// quarryall: finds archived files across every job of a database folder.
#include "siblings/quarry/window/quarry_program.h"

int main(int argc, char** argv) {
    return lodestack::quarry::runQuarry(lodestack::quarry::QuarryMode::AllJobs, argc, argv);
}
