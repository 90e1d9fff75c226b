/*
 * Turns a wallet's provider into an opaque accent colour and a transaction kind into its icon, an
 * empty result standing for a kind that has none.
 */
#include "screens/money/wallet_kit.h"

namespace zv {

QColor walletColor(const Wallet& wallet) {
    QColor c = QColor::fromRgba(providerColor(wallet.provider));
    // fromRgba() keeps the number's own alpha; this overrides it.
    c.setAlpha(255);
    return c;
}

std::optional<Icon> walletKindIcon(const QString& kind) {
    if (kind == WalletTxKind::send) return Icon::ArrowUpRight;
    if (kind == WalletTxKind::receive) return Icon::ArrowDownLeft;
    if (kind == WalletTxKind::bill) return Icon::Receipt;
    if (kind == WalletTxKind::topup) return Icon::Add;
    if (kind == WalletTxKind::withdraw) return Icon::Money;
    if (kind == WalletTxKind::sale) return Icon::Cart;
    if (kind == WalletTxKind::adjust) return Icon::Settings;
    return std::nullopt;
}

}  // namespace zv
