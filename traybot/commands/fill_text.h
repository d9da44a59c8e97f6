#pragma once
// Fills the "%s" and "%d" marks of an answer text, left to right, with the given
// values. Values are inserted as they stand, so a "%" inside one is kept.

#include <initializer_list>
#include <string>
#include <string_view>

namespace lodestack::traybot {

std::string fillText(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace lodestack::traybot
