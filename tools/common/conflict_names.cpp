/*
 * Builds names marked " - Copy" or another word, either at the end or before the extension, and
 * finds the first one that the caller's predicate reports free. firstFreeName starts its search at
 * 0, the unchanged name, and firstFreeMarkedName at 1, so it always adds a mark.
 */
#include "tools/common/conflict_names.h"

namespace lodestack::tools {
namespace {

constexpr std::string_view kCopyWord = "Copy";

std::string markText(std::string_view word, int number) {
    std::string mark = " - " + std::string(word);
    // 1 gets the bare mark " - Copy"; 2 gets " - Copy (2)".
    if (number >= 2) {
        mark += " (" + std::to_string(number) + ")";
    }
    return mark;
}

// number 0 is the name itself.
std::string markedVariant(std::string_view name, std::string_view word, int number,
                          bool keepExtension) {
    if (number == 0) {
        return std::string(name);
    }
    const std::size_t dot = keepExtension ? name.rfind('.') : std::string_view::npos;
    // A leading dot is not an extension: ".bashrc" gives ".bashrc - Copy", while "a.tar.gz" with
    // number 2 gives "a.tar - Copy (2).gz".
    if (dot == std::string_view::npos || dot == 0) {
        return std::string(name) + markText(word, number);
    }
    return std::string(name.substr(0, dot)) + markText(word, number) +
           std::string(name.substr(dot));
}

std::string firstFreeFrom(int number, std::string_view name, std::string_view word,
                          bool keepExtension, const NameTaken& taken) {
    // No upper bound: the loop goes on for as long as taken answers true.
    for (;; ++number) {
        std::string candidate = markedVariant(name, word, number, keepExtension);
        if (!taken(candidate)) {
            return candidate;
        }
    }
}

}  // namespace

std::string copyVariantName(std::string_view name, int copyNumber, bool keepExtension) {
    return markedVariant(name, kCopyWord, copyNumber, keepExtension);
}

std::string firstFreeName(std::string_view name, bool keepExtension, const NameTaken& taken) {
    return firstFreeFrom(0, name, kCopyWord, keepExtension, taken);
}

std::string firstFreeMarkedName(std::string_view name, std::string_view mark, bool keepExtension,
                                const NameTaken& taken) {
    return firstFreeFrom(1, name, mark, keepExtension, taken);
}

}  // namespace lodestack::tools
