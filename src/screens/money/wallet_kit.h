#pragma once

// What every wallet screen draws a wallet and a transaction kind with.

#include <QColor>
#include <QString>
#include <optional>

#include "data/wallet.h"
#include "ui/icons.h"

namespace zv {

// The provider's colour, opaque: the accent of everything that shows one wallet.
QColor walletColor(const Wallet& wallet);
// The icon of a transaction kind; none for a kind the shop does not know.
std::optional<Icon> walletKindIcon(const QString& kind);

}  // namespace zv
