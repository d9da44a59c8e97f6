#include "tools/common/conflict_names.h"

namespace lodestack::tools {
namespace {

constexpr std::string_view kCopyMark = " - Copy";

std::string copyMark(int copyNumber) {
    if (copyNumber == 1) {
        return std::string(kCopyMark);
    }
    return std::string(kCopyMark) + " (" + std::to_string(copyNumber) + ")";
}

}  // namespace

std::string copyVariantName(std::string_view name, int copyNumber, bool keepExtension) {
    if (copyNumber == 0) {
        return std::string(name);
    }
    const std::size_t dot = keepExtension ? name.rfind('.') : std::string_view::npos;
    if (dot == std::string_view::npos || dot == 0) {
        return std::string(name) + copyMark(copyNumber);
    }
    return std::string(name.substr(0, dot)) + copyMark(copyNumber) + std::string(name.substr(dot));
}

std::string firstFreeName(std::string_view name, bool keepExtension, const NameTaken& taken) {
    for (int copyNumber = 0;; ++copyNumber) {
        std::string candidate = copyVariantName(name, copyNumber, keepExtension);
        if (!taken(candidate)) {
            return candidate;
        }
    }
}

}  // namespace lodestack::tools
