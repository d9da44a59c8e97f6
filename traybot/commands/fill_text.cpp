/*
 * Copies the pattern character by character and swaps each two-character mark for the next value
 * in a single pass.
 */
#include "traybot/commands/fill_text.h"

namespace lodestack::traybot {

std::string fillText(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string filled;
    auto next = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const bool mark = pattern[i] == '%' && i + 1 < pattern.size() &&
                          (pattern[i + 1] == 's' || pattern[i + 1] == 'd');
        // Once values run out, the remaining marks are copied as they stand; surplus values are
        // dropped, and a lone trailing % is kept.
        if (mark && next != values.end()) {
            filled += *next++;
            ++i;
        } else {
            filled += pattern[i];
        }
    }
    return filled;
}

}  // namespace lodestack::traybot
