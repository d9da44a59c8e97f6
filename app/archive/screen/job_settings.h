#pragma once
// The job settings of one archive job (name, note, copies, verification, index on
// every disc) and the rules of the job name, which becomes part of file names,
// disc titles and volume labels.

#include <string>
#include <string_view>
#include <vector>

namespace lodestack::corvath {

inline constexpr std::string_view kDefaultJobName = "MyArchive";
inline constexpr int kJobNameMaxLength = 13;  // characters
inline constexpr std::string_view kForbiddenNameCharacters = "\\/:*?\"<>|";
inline constexpr int kMinCopies = 1;
inline constexpr int kMaxCopies = 999;
inline constexpr std::string_view kExampleTimeStamp = "19961231235959";

struct JobSettings {
    std::string jobName{kDefaultJobName};
    std::vector<std::string> noteLines;
    int copies = 1;
    bool verify = false;
    bool writeIndex = true;
};

bool isForbiddenNameCharacter(char32_t character);
bool hasForbiddenNameCharacter(std::u32string_view name);

}  // namespace lodestack::corvath
