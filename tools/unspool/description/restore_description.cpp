/*
 * Reads the restore description as key = value lines into RestoreSettings. Keys and choice words
 * are both compared without regard to case. Each choice key is looked up in a small table of words
 * and values, and path keys are decoded and lose their trailing slashes.
 */
#include "tools/unspool/description/restore_description.h"

#include <array>

#include "platform/text/text.h"
#include "tools/common/input_file.h"

namespace lodestack::unspool {
namespace {

template <class T>
struct Choice {
    std::string_view word;
    T value;
};

constexpr std::array<Choice<RestoreMode>, 3> kModes{{
    {"OldPath", RestoreMode::OldPath},
    {"DiscTitlePath", RestoreMode::DiscTitlePath},
    {"SpecialPath", RestoreMode::SpecialPath},
}};

constexpr std::array<Choice<ConflictPolicy>, 3> kPolicies{{
    {"OverWrite", ConflictPolicy::OverWrite},
    {"AutoIncrement", ConflictPolicy::AutoIncrement},
    {"Abandoned", ConflictPolicy::Abandoned},
}};

constexpr std::array<Choice<bool>, 2> kCombineChoices{{{"Yes", true}, {"No", false}}};

// An unknown choice word leaves the setting as it was.
template <class T, std::size_t N>
void choose(const std::array<Choice<T>, N>& choices, std::string_view word, auto& setting) {
    for (const auto& choice : choices) {
        if (text::equalsIgnoreCase(choice.word, word)) {
            // The first matching word wins, so "olDpath" sets RestoreMode::OldPath.
            setting = choice.value;
            return;
        }
    }
}

std::string pathValue(std::string_view value) {
    return withoutTrailingSlash(text::decodeLineSafePath(value));
}

}  // namespace

std::string withoutTrailingSlash(std::string_view path) {
    // "/data//" becomes "/data" and "///" becomes "/", since the loop stops at one character; an
    // empty path stays empty.
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    return std::string(path);
}

RestoreSettings parseRestoreDescription(const std::vector<std::string>& lines) {
    RestoreSettings settings;
    for (const std::string& line : lines) {
        const auto pair = text::splitKeyValue(line);
        // Lines that splitKeyValue cannot split are skipped without an error.
        if (!pair) {
            continue;
        }
        const auto& [key, value] = *pair;
        // Settings a description never names keep their defaults: mode and policy empty, combine
        // false, folders empty.
        if (text::equalsIgnoreCase(key, "RestoreItem")) {
            choose(kModes, value, settings.mode);
        } else if (text::equalsIgnoreCase(key, "RestorePath")) {
            settings.restoreFolder = pathValue(value);
        } else if (text::equalsIgnoreCase(key, "Combine")) {
            choose(kCombineChoices, value, settings.combine);
        } else if (text::equalsIgnoreCase(key, "TempPath")) {
            settings.temporaryFolder = pathValue(value);
        } else if (text::equalsIgnoreCase(key, "RestoreOption")) {
            choose(kPolicies, value, settings.policy);
        }
    }
    return settings;
}

Result<RestoreSettings> readRestoreDescription(const std::filesystem::path& file) {
    auto lines = tools::readInputLines(file);
    if (!lines) {
        // A read failure is passed on as it is, and no partial settings are returned.
        return lines.error();
    }
    return parseRestoreDescription(*lines);
}

}  // namespace lodestack::unspool
