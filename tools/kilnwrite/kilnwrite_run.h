#pragma once
// One run of the writer: read the disc list, open the recorder, check the disc,
// write it, open the tray when asked, and send the final report. The exit code is
// always 0; the outcome travels in the reports.

#include <string>
#include <vector>

namespace lodestack::kilnwrite {

int runKilnwrite(const std::vector<std::string>& words);

}  // namespace lodestack::kilnwrite
