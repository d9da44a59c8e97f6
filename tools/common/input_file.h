#pragma once
// The text input file a tool is given (job description, disc list, restore
// description). Only a regular file is read: a FIFO or a device named as input
// would hang the tool or feed it without end.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"

namespace lodestack::tools {

// Its lines as platform/text reads them; an error names the file and why.
Result<std::vector<std::string>> readInputLines(const std::filesystem::path& file);

}  // namespace lodestack::tools
