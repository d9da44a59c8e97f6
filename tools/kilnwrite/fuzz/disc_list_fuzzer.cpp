// libFuzzer target: any bytes as a disc list file, decoded and split into lines as
// the writer reads it, applied line by line, then turned into image options.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/text.h"
#include "tools/kilnwrite/disc_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    lodestack::kilnwrite::DiscList list;
    for (const std::string& line :
         lodestack::text::splitLines(lodestack::text::decodeToUtf8(bytes))) {
        lodestack::kilnwrite::applyDiscListLine(list, line);
    }
    (void)lodestack::kilnwrite::imageOptionsOf(list.settings);
    (void)lodestack::kilnwrite::selectedTypeName(list.settings.selectedType);
    return 0;
}
