#pragma once

namespace zv::runner {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

// The screen's pixels at 96 DPI are the unit of origin and size; the window lands at both times
// dpi / 96, each cut towards zero, the size being the outer one (frame and title bar included).
Rect startRect(Point origin, Size size, int dpi);

// The outer rectangle made to fit `area` (the free part of a screen, in the same unit): never
// wider or taller than it, and moved as little as needed to lie inside it.
Rect fitInside(Rect outer, Rect area);

}  // namespace zv::runner
