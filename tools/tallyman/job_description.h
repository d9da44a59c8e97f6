#pragma once
// The job description file: the main program's order for one planning run. Its lines
// are matched against a fixed table of tests, in order; the first match decides.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lodestack::tallyman {

struct JobSettings {
    std::string title;                     // stem of the disc list file names
    std::optional<std::string> labelLine;  // whole trimmed line; "-%03d" is added per disc
    std::int64_t discSize = 0;
    std::int64_t fileSplitThreshold = 0;
    std::int64_t freeSpaceSplitThreshold = 0;
    bool splitOn = false;
    bool indexOn = false;
    bool addIndexOn = true;
    // Each placed file's SHA256SUMS line takes room on its disc: the writer adds the list.
    bool checksumsOn = false;
    std::string indexFileName;
    std::vector<std::string> passThroughLines;  // copied untrimmed, in file order
};

enum class LineMatch { Contains, BeginsWith };

enum class LineEffect {
    Title,
    LabelLine,
    DiscSize,
    FileSplitThreshold,
    FreeSpaceSplitThreshold,
    IndexFileName,
    ArchivePath,
    SplitOn,
    SplitOff,
    IndexOn,
    IndexOff,
    AddIndexOn,
    AddIndexOff,
};

struct LineRule {
    std::string_view text;
    LineMatch match;
    LineEffect effect;
};

// Tested in this order; a line that matches none is a pass-through line.
inline constexpr std::array<LineRule, 13> kLineRules = {{
    {"DiscTitle = ", LineMatch::Contains, LineEffect::Title},
    {"Label", LineMatch::BeginsWith, LineEffect::LabelLine},
    {"DiscSize = ", LineMatch::Contains, LineEffect::DiscSize},
    {"FileLessNoSplit = ", LineMatch::Contains, LineEffect::FileSplitThreshold},
    {"DiscSpaceLessNoSplit = ", LineMatch::Contains, LineEffect::FreeSpaceSplitThreshold},
    {"IndexFileName = ", LineMatch::Contains, LineEffect::IndexFileName},
    {"ArchivePath = ", LineMatch::Contains, LineEffect::ArchivePath},
    {"SplitFile = YES", LineMatch::BeginsWith, LineEffect::SplitOn},
    {"SplitFile = NO", LineMatch::BeginsWith, LineEffect::SplitOff},
    {"IndexFile = YES", LineMatch::BeginsWith, LineEffect::IndexOn},
    {"IndexFile = NO", LineMatch::BeginsWith, LineEffect::IndexOff},
    {"AddIndexFile = YES", LineMatch::BeginsWith, LineEffect::AddIndexOn},
    {"AddIndexFile = NO", LineMatch::BeginsWith, LineEffect::AddIndexOff},
}};

// Receives every source path at the moment its line is read (already decoded from
// its line-safe form, one trailing "/" removed).
using SourceSink = std::function<void(const std::string& path)>;

// Applies the line rule to the lines of a job description file, in file order.
JobSettings readJobDescription(const std::vector<std::string>& lines, const SourceSink& addSource);

// Leading white space, an optional sign, then digits up to the first non-digit; no
// digits give 0. A value past the 64-bit range is held at the nearest limit.
std::int64_t parseDecimal64(std::string_view text);

}  // namespace lodestack::tallyman
