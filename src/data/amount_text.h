#pragma once

// An amount as the shop reads it: Latin digits grouped by thousands, at most two decimals, no
// trailing zeros ("1,234.5"). The store's refusals and the screens write amounts the same way.

#include <QString>

namespace zv {

QString amountText(double value);

}  // namespace zv
