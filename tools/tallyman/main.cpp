// tallyman: plans an archive job's discs from a job description file.
#include "tools/common/tool_entry.h"
#include "tools/tallyman/tallyman_entry.h"

int main(int argc, char** argv) {
    using namespace lodestack;
    return tools::enterTool(argc, argv, tools::kTallymanSender, tallyman::kOptions,
                            tallyman::runTallyman);
}
