#pragma once
// What one run of the writer works with: the disc list's settings, the disc state
// the check fills in, and where its lines and reports go.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/disc_types.h"
#include "recorder/recorder.h"
#include "tools/common/tool_common.h"
#include "tools/kilnwrite/console.h"
#include "tools/kilnwrite/disc_checksums.h"
#include "tools/kilnwrite/disc_list.h"

namespace lodestack::kilnwrite {

struct DiscState {
    recorder::DeviceInfo device;
    bool blank = false;
    bool trackQueryOk = false;
    recorder::TrackInfo track;
    recorder::WriteModes writeModes;
    int discType = media::kDiscTypeUnknown;
    media::DiscClass discClass = media::DiscClass::None;
    std::uint64_t usedSpace = 0;
    std::uint64_t freeSpace = 0;
    recorder::DiscInfo discInfo;
    std::vector<std::uint32_t> speeds;  // KB/s
    std::uint32_t chosenSpeed = 0;
};

struct WriterSession {
    DiscList& discList;
    std::string speedText;  // resolved: "Speed" line, else "--speed", else "MAX"
    std::string label;
    recorder::Recorder& recorder;
    Console& console;
    tools::Reporter& reporter;
    DiscState disc;
    DiscChecksums checksums;  // used when the settings ask for them

    DiscListSettings& settings() { return discList.settings; }
};

}  // namespace lodestack::kilnwrite
