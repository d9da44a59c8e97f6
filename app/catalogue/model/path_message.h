#pragma once
// The path message to the search tools: a copy-data message whose payload is one
// string, the path, sent to the window with the given title.

#include <string>
#include <string_view>

namespace lodestack::catalogue {

inline constexpr int kPathMessageTries = 5;

// Sends until the window answers nonzero, the window is not found, or after
// kPathMessageTries tries. True when the window accepted the path.
bool sendPathMessage(std::string_view windowTitle, const std::string& path);

// A window's restore-and-raise request (SC_RESTORE); false when no such window.
bool restoreWindow(std::string_view windowTitle);

}  // namespace lodestack::catalogue
