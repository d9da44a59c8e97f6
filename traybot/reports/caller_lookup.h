#pragma once
// Who a --caller text names: a nonzero number is a window handle, taken without
// further check; any other text is the exact title of a window.

#include <optional>
#include <string_view>

#include "traybot/ports/window_bus.h"

namespace lodestack::traybot {

std::optional<bus::Handle> resolveCaller(std::string_view callerText, const WindowBus& windows);

}  // namespace lodestack::traybot
