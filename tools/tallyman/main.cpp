// tallyman: plans an archive job's discs from a job description file.
#include "tools/tallyman/tallyman_entry.h"

int main(int argc, char** argv) {
    return lodestack::tallyman::runTallyman(argc, argv);
}
