#pragma once
// Names for a file or folder whose name is taken: " - Copy", then " - Copy (2)",
// " - Copy (3)" and so on, before the extension of a file; and names that mark a file
// in the same way with another word (" - Unverified", " - Unverified (2)", ...).

#include <functional>
#include <string>
#include <string_view>

namespace lodestack::tools {

// copyNumber 0 is the name itself; 1 adds " - Copy"; n >= 2 adds " - Copy (n)".
// With keepExtension the mark goes before the text after the last "." (a name
// whose only "." leads it has no extension).
std::string copyVariantName(std::string_view name, int copyNumber, bool keepExtension);

using NameTaken = std::function<bool(const std::string& name)>;

// The first variant of the name that is not taken.
std::string firstFreeName(std::string_view name, bool keepExtension, const NameTaken& taken);

// The first name marked with the word (" - <mark>", then " - <mark> (2)", ...) that is
// not taken; never the name itself.
std::string firstFreeMarkedName(std::string_view name, std::string_view mark, bool keepExtension,
                                const NameTaken& taken);

}  // namespace lodestack::tools
