#include "runner/core/geometry.h"

#include <cmath>

namespace zv::runner {

Rect startRect(Point origin, Size size, int dpi) {
    const double scale = dpi / 96.0;
    const auto cut = [scale](int v) { return int(std::trunc(v * scale)); };
    return {cut(origin.x), cut(origin.y), cut(size.width), cut(size.height)};
}

}  // namespace zv::runner
