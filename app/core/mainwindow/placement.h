#pragma once
// Where a window opens: centred in the screen's available area, and never with its
// top or left off screen, so the title bar stays reachable when the window is
// larger than the area (a small screen at a large scale factor).

#include <QPoint>
#include <QRect>
#include <QSize>
#include <algorithm>

namespace lodestack::corvath {

constexpr QPoint centredPlacement(const QRect& available, const QSize& window) {
    return {available.left() + std::max(0, (available.width() - window.width()) / 2),
            available.top() + std::max(0, (available.height() - window.height()) / 2)};
}

}  // namespace lodestack::corvath
