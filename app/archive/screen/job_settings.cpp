/*
 * Checks job names for the characters of kForbiddenNameCharacters. Only ASCII code points are
 * tested, so any character from 0x80 up passes.
 */
#include "app/archive/screen/job_settings.h"

#include <algorithm>

namespace lodestack::corvath {

bool isForbiddenNameCharacter(char32_t character) {
    return character < 0x80 &&
           kForbiddenNameCharacters.find(static_cast<char>(character)) != std::string_view::npos;
}

bool hasForbiddenNameCharacter(std::u32string_view name) {
    return std::any_of(name.begin(), name.end(), isForbiddenNameCharacter);
}

}  // namespace lodestack::corvath
