// quarryone: finds archived files inside one job's index database.
#include "siblings/quarry/window/quarry_program.h"

int main(int argc, char** argv) {
    return lodestack::quarry::runQuarry(lodestack::quarry::QuarryMode::OneJob, argc, argv);
}
