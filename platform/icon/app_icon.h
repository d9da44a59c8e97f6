#pragma once
// The application icon of corvath's and traybot's windows and of traybot's tray:
// packaging/lodestack.svg, embedded as a Qt resource (drawn by Qt's SVG plugin).

#include <QIcon>

namespace lodestack::icon {

inline constexpr const char* kIconResource = ":/lodestack/lodestack.svg";

QIcon applicationIcon();

}  // namespace lodestack::icon
