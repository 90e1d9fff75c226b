/*
 * Keeps a product's quantity for each store and turns the product into JSON and back. The main
 * store has a number of its own and the other stores share a map, so addQty() and qtyIn() both
 * branch on the id "main" and totalStock() adds the two parts. The JSON and the fingerprint cover
 * the same fifteen fields.
 */
#include "data/product.h"

#include "data/json_tree.h"

namespace zv {

// `qty` is signed and nothing stops at zero: -3 on a stock of 2 leaves -1.
void Product::addQty(const QString& storeId, double qty) {
    if (storeId == u"main")
        stock += qty;
    else
        cashierStock[storeId] += qty;  // a new entry starts at 0
}

// Looks with find(), since [] would add an entry for a store that was merely asked about, and
// toJson() would then write it.
double Product::qtyIn(const QString& storeId) const {
    if (storeId == u"main") return stock;
    auto it = cashierStock.find(storeId);
    return it == cashierStock.end() ? 0.0 : it->second;
}

// A store below zero lowers the sum: 10 in main, 4 and -1 elsewhere give 13.
double Product::totalStock() const {
    double total = stock;
    for (const auto& [store, qty] : cashierStock) total += qty;
    return total;
}

std::shared_ptr<Product> Product::fromJson(JsonIn o) {
    auto p = std::make_shared<Product>();
    p->id = textReq(o, "id");
    p->name = textReq(o, "name");
    p->description = textOr(o, "description");
    p->barcode = textOr(o, "barcode");
    p->categoryId = sharedOr(o, "categoryId");
    p->unit = sharedOr(o, "unit", QStringLiteral("كرتونة"));
    p->cost = numD(o, "cost");
    p->price = numD(o, "price");
    p->wholesalePrice = numD(o, "wholesalePrice");
    p->price3 = numD(o, "price3");
    p->stock = numD(o, "stock");
    // Without the key the map stays empty. The end position is just a hint: a key that belongs
    // elsewhere still lands in its sorted place, after a search.
    if (const auto m = objectOpt(o, "cashierStock")) {
        // Written in key order, so mostly each goes at the end: no search for each one.
        for (const auto& [store, qty] : m->members())
            p->cashierStock.insert_or_assign(p->cashierStock.end(), SharedTexts::text(store), numD(qty));
    }
    p->minStock = numD(o, "minStock");
    p->online = flagOr(o, "online", true);
    p->serialized = flagOr(o, "serialized", false);
    return p;
}

Json Product::toJson() const {
    Json o = Json::object();
    o["id"] = jtext(id);
    o["name"] = jtext(name);
    o["description"] = jtext(description);
    o["barcode"] = jtext(barcode);
    o["categoryId"] = jtext(categoryId);
    o["unit"] = jtext(unit);
    o["cost"] = cost;
    o["price"] = price;
    o["wholesalePrice"] = wholesalePrice;
    o["price3"] = price3;
    o["stock"] = stock;
    JsonObjectFiller m;  // an index, not a walk over the keys before each one
    // Entries at 0 are written too.
    for (const auto& [store, qty] : cashierStock) m[ss(store)] = qty;
    o["cashierStock"] = m.take();
    o["minStock"] = minStock;
    o["online"] = online;
    o["serialized"] = serialized;
    return o;
}

void Product::fingerprint(Fingerprint& f) const {
    f.all(id, name, description, barcode, categoryId, unit, cost, price, wholesalePrice, price3, stock,
          cashierStock, minStock, online, serialized);
}

}  // namespace zv
