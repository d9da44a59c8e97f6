#pragma once
// The check of the disc before anything is read from it: a CD-ROM type drive, a
// root that can be listed (else a blank disc or none), the one root file that is
// the disc's index database, and the volume label made safe for a folder name.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "discfs/disc_file_system.h"
#include "tools/unspool/disc/disc_drive.h"

namespace lodestack::unspool {

struct DiscFacts {
    std::string label;  // cleaned
    std::uint64_t totalBytes = 0;
    std::optional<std::string> indexDatabase;  // the file name in the disc root
};

struct CheckedDisc {
    std::unique_ptr<discfs::DiscFileSystem> fileSystem;
    DiscFacts facts;
};

// Either the disc, or the word of the "Error" report that ends the run.
struct DiscCheckOutcome {
    std::optional<CheckedDisc> disc;
    std::string_view errorWord;
};

DiscCheckOutcome checkDisc(DiscDrive* drive);

// The one root file of a disc whose root holds exactly one file and no other
// counted entry. Root folders are the top components of archived paths and never count.
std::optional<std::string> indexDatabaseOf(const std::vector<discfs::DiscEntry>& root);

// Characters a folder name must not hold become "_", and one more "_" goes in front
// when any was replaced.
std::string cleanLabel(std::string_view label);

// The job a disc belongs to, by its (cleaned) label "<job id>-NNN": the label without
// its disc number; a label without one names a job of its own.
std::string jobIdOfLabel(std::string_view label);

}  // namespace lodestack::unspool
