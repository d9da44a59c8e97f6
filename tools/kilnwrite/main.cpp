// kilnwrite: writes one disc list onto the disc in a recorder.
#include "tools/common/tool_entry.h"
#include "tools/kilnwrite/kilnwrite_run.h"

int main(int argc, char** argv) {
    using namespace lodestack;
    return tools::enterTool(argc, argv, tools::kKilnwriteSender, kilnwrite::kOptions,
                            kilnwrite::runKilnwrite);
}
