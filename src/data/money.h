#pragma once

#include <algorithm>
#include <cmath>

namespace zv {

// The rounding rules of the shop, written once. Halves go away from zero; a tiny
// nudge keeps values such as 1.005 (stored as 1.00499...) from rounding down.
inline double roundTo(double v, double scale) {
    const double x = v * scale;
    const double r = std::round(x + (x >= 0 ? 1e-9 : -1e-9) * std::max(1.0, std::fabs(x)));
    return r / scale;
}
inline double round2(double v) {
    return roundTo(v, 100.0);
}
inline double round4(double v) {
    return roundTo(v, 10000.0);
}
inline double roundQuarter(double v) {
    return roundTo(v, 4.0);
}

// Tolerances named after what they guard.
inline constexpr double kMoneyEps = 0.01;    // balances, statements, invoice remainders
inline constexpr double kDueEps = 0.009;     // installment dues, wallet and cash checks, printed remainder
inline constexpr double kAllocEps = 0.0001;  // settlement allocation

}  // namespace zv
