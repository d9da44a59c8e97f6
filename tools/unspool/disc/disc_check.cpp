#include "tools/unspool/disc/disc_check.h"

#include "tools/unspool/reports/unspool_reports.h"

namespace lodestack::unspool {
namespace {

// The characters Windows forbids in names, kept so labels clean the same way
// everywhere, and NUL, which would cut the folder name short.
constexpr std::string_view kLabelForbidden{"\"*/:<>?\\|\0", 10};

}  // namespace

std::optional<std::string> indexDatabaseOf(const std::vector<discfs::DiscEntry>& root) {
    const discfs::DiscEntry* onlyFile = nullptr;
    int files = 0;
    for (const auto& entry : root) {
        if (!entry.isFolder) {
            ++files;
            onlyFile = &entry;
        }
    }
    if (files != 1) {
        return std::nullopt;
    }
    return onlyFile->name;
}

std::string cleanLabel(std::string_view label) {
    std::string cleaned(label);
    bool replaced = false;
    for (char& c : cleaned) {
        if (kLabelForbidden.find(c) != std::string_view::npos) {
            c = '_';
            replaced = true;
        }
    }
    return replaced ? "_" + cleaned : cleaned;
}

std::string jobIdOfLabel(std::string_view label) {
    constexpr std::size_t kNumberLength = 4;  // "-" and three digits
    const std::size_t cut = label.size() - kNumberLength;
    const bool numbered = label.size() > kNumberLength && label[cut] == '-' &&
                          label.find_first_not_of("0123456789", cut + 1) == std::string_view::npos;
    return std::string(numbered ? label.substr(0, cut) : label);
}

// A root that cannot be listed, or lists nothing, tells a blank disc from an empty
// drive only through the drive itself.
DiscCheckOutcome checkDisc(DiscDrive* drive) {
    if (drive == nullptr) {
        return {std::nullopt, error_word::kTarget};
    }
    auto fileSystem = drive->openDisc();
    std::optional<std::vector<discfs::DiscEntry>> root;
    if (fileSystem) {
        if (auto listed = (*fileSystem)->listFolder(""); listed && !listed->empty()) {
            root = std::move(*listed);
        }
    }
    if (!root) {
        return {std::nullopt, drive->mediumPresent() ? error_word::kBlank : error_word::kNoDisc};
    }
    DiscFacts facts{cleanLabel((*fileSystem)->volumeLabel()), (*fileSystem)->totalSize(),
                    indexDatabaseOf(*root)};
    return {CheckedDisc{std::move(*fileSystem), std::move(facts)}, {}};
}

}  // namespace lodestack::unspool
