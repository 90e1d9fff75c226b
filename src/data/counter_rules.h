#pragma once

// The counter's rules for the cart: the price a level sells at and how much of a product the
// cart may hold.

#include <QString>
#include <optional>

namespace zv {

class Product;

// The sale price of a price level: 2 the wholesale price, 3 the third price, any other the first.
double levelPrice(const Product& product, int level);

// Why the cart cannot hold `qty` units of a product that is not serialised, sold from the store;
// none when the store holds that many. An empty cashier's store is told to ask the main store.
std::optional<QString> cartStockRefusal(const Product& product, const QString& storeId, double qty);
// The same for raising a line already in the cart, which always names what the store holds.
std::optional<QString> cartRaiseRefusal(const Product& product, const QString& storeId, double qty);

}  // namespace zv
