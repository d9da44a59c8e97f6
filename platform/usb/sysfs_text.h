#pragma once
// A sysfs attribute as text, without the blanks and line end around it; empty when
// the attribute is missing or unreadable.

#include <filesystem>
#include <string>

namespace lodestack::usb {

std::string sysfsAttribute(const std::filesystem::path& file);

}  // namespace lodestack::usb
