#pragma once
// One run of unspool on one disc: check the disc, read the restore description,
// check the destination and (restoring to the old place) the index database, then
// count, or copy and join, and report each step to the caller.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/tool_common.h"
#include "tools/unspool/disc/disc_drive.h"
#include "tools/unspool/free_space.h"
#include "tools/unspool/reports/unspool_reports.h"

namespace lodestack::unspool {

// Room the destination must have beyond the files themselves.
inline constexpr std::uint64_t kSpaceReserve = 10 * 1024 * 1024;

using DriveOpener = std::function<std::unique_ptr<DiscDrive>(std::string_view deviceId)>;

struct UnspoolPorts {
    DriveOpener openDrive;
    FreeSpace& freeSpace;
    ReportChannel& channel;
    Console& console;
};

inline constexpr std::array<tools::OptionSpec, 7> kOptions{{
    {"--caller", true},
    {"--target", true},
    {"--source", true},
    {"--database", true},
    {"--checkdisc", false},
    {"--checksums", false},  // prove the disc's files, copy nothing; no --source needed
    {"--catalogue", true},   // with --checksums: the job's kept index database
}};

// Always returns the tool exit code.
int runUnspool(const tools::CommandLine& line, const UnspoolPorts& ports);

}  // namespace lodestack::unspool
