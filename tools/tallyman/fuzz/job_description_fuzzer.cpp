// libFuzzer target: any bytes as a job description file, decoded and split into
// lines as the planner reads it, then read by the line rules.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/text.h"
#include "tools/tallyman/job_description.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines =
        lodestack::text::splitLines(lodestack::text::decodeToUtf8(bytes));
    std::size_t sources = 0;
    (void)lodestack::tallyman::readJobDescription(lines,
                                                  [&sources](const std::string&) { ++sources; });
    return 0;
}
