/*
 * Plain integer arithmetic for placing a window, free of any windowing calls.
 */
#include "runner/core/geometry.h"

#include <algorithm>
#include <cmath>

namespace zv::runner {

Rect startRect(Point origin, Size size, int dpi) {
    const double scale = dpi / 96.0;
    // At 120 DPI the scale is 1.25, so 10 becomes 12.5 and then 12.
    const auto cut = [scale](int v) { return int(std::trunc(v * scale)); };
    return {cut(origin.x), cut(origin.y), cut(size.width), cut(size.height)};
}

Rect fitInside(Rect outer, Rect area) {
    if (area.width <= 0 || area.height <= 0) return outer;
    const int width = std::min(outer.width, area.width);
    const int height = std::min(outer.height, area.height);
    // Cutting the width first keeps clamp's upper bound from falling below its lower one.
    const int left = std::clamp(outer.left, area.left, area.left + area.width - width);
    const int top = std::clamp(outer.top, area.top, area.top + area.height - height);
    return {left, top, width, height};
}

}  // namespace zv::runner
