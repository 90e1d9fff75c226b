/*
 * Picks the price for a level and words the refusal when a cart asks for more than its store
 * holds.
 */
#include "data/counter_rules.h"

#include "data/amount_text.h"
#include "data/product.h"
#include "data/store_engine.h"

namespace zv {

double levelPrice(const Product& product, int level) {
    switch (level) {
        case 2:
            return product.wholesalePrice;
        case 3:
            return product.price3;
        default:
            return product.price;
    }
}

std::optional<QString> cartRaiseRefusal(const Product& product, const QString& storeId, double qty) {
    const double available = product.qtyIn(storeId);
    // Asking for exactly what is there is allowed: with 3 in the store, 3 passes and 4 is refused.
    if (!(qty > available)) return std::nullopt;
    return QStringLiteral("المتوفر من ") + product.name + QStringLiteral(": ") + amountText(available) +
           QStringLiteral(" فقط");
}

std::optional<QString> cartStockRefusal(const Product& product, const QString& storeId, double qty) {
    const double available = product.qtyIn(storeId);
    if (!(qty > available)) return std::nullopt;
    // The main store has nowhere to load from, so when empty it falls through to the plain message
    // naming the quantity held.
    if (available <= 0 && storeId != QLatin1String(StoreEngine::kMainStore))
        return QStringLiteral("مخزنك مافيهوش ") + product.name +
               QStringLiteral(" — اطلب إذن تحميل من المخزن الرئيسي");
    return cartRaiseRefusal(product, storeId, qty);
}

}  // namespace zv
